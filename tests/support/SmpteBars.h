#pragma once
// Colour bars of `videotestsrc pattern=smpte`: the upper two thirds hold seven bars of
// white, yellow, cyan, green, magenta, red, blue from left to right. Their level depends on
// the format videotestsrc draws in (75 % in YUV, full in RGB), so a channel is judged as on
// or off rather than by its exact value.
#include <array>

struct TBar {
    const char* Name;
    int R, G, B;
};

inline constexpr std::array<TBar, 7> SmpteBars{{{"white", 191, 191, 191},
                                                {"yellow", 191, 191, 0},
                                                {"cyan", 0, 191, 191},
                                                {"green", 0, 191, 0},
                                                {"magenta", 191, 0, 191},
                                                {"red", 191, 0, 0},
                                                {"blue", 0, 0, 191}}};

inline bool ChannelMatches(int expected, int value)
{
    return expected ? value >= 150 : value <= 60;
}
inline bool NearBar(const TBar& bar, int r, int g, int b)
{
    return ChannelMatches(bar.R, r) && ChannelMatches(bar.G, g) && ChannelMatches(bar.B, b);
}

// Centre of bar i in a picture of that size, at a third of the height.
inline int BarX(int i, int width)
{
    return (2 * i + 1) * width / 14;
}
inline int BarY(int height)
{
    return height / 3;
}
