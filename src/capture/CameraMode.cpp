/*
 * Picks a capture mode from a source's caps. Each structure of a usable kind (raw, JPEG, or a type
 * some decoder takes) is expanded into one candidate per width and height it allows, with one
 * frame rate chosen per structure. Better then ranks the candidates. Ranges are resolved toward
 * the requested size and preview rate, lists are enumerated, and a missing size field counts as
 * the requested value. The winning TCameraMode is turned back into caps by CameraModeCaps and into
 * status-bar text by CameraModeText.
 */
#include "CameraMode.h"

#include "GstHandle.h"

#include <gst/gst.h>

#include <algorithm>
#include <vector>

namespace {

struct TFraction {
    int Num = 0, Den = 1;
    // A zero denominator gives 0 instead of a division by zero.
    double Value() const { return Den ? static_cast<double>(Num) / Den : 0; }
};

// The values a caps field allows for one dimension; `wanted` stands for a range containing it
// (or the range's nearest end), and a missing field for "anything", that is `wanted` itself.
std::vector<int> Dimensions(const GstStructure* s, const char* field, int wanted)
{
    const GValue* v = gst_structure_get_value(s, field);
    if (!v)
        return {wanted};
    // A range clamps the wanted size: with 320..1280 allowed and 1920 wanted, the result is 1280.
    // Any other value type gives an empty vector, so that structure yields no candidates.
    if (G_VALUE_HOLDS_INT(v))
        return {g_value_get_int(v)};
    if (GST_VALUE_HOLDS_INT_RANGE(v))
        return {std::clamp(wanted, gst_value_get_int_range_min(v), gst_value_get_int_range_max(v))};
    std::vector<int> values;
    if (GST_VALUE_HOLDS_LIST(v))
        for (guint i = 0; i < gst_value_list_get_size(v); ++i)
            if (const GValue* item = gst_value_list_get_value(v, i); G_VALUE_HOLDS_INT(item))
                values.push_back(g_value_get_int(item));
    return values;
}

TFraction FractionOf(const GValue* v)
{
    return {gst_value_get_fraction_numerator(v), gst_value_get_fraction_denominator(v)};
}

// The rate to ask: the highest the field allows up to the preview rate, else its slowest.
// Nothing (0) when the field is missing: the source picks.
TFraction BestRate(const GstStructure* s, int previewRate)
{
    const GValue* v = gst_structure_get_value(s, "framerate");
    // A structure with no framerate field is asked for the preview rate itself.
    if (!v)
        return {previewRate, 1};
    std::vector<TFraction> rates;
    if (GST_VALUE_HOLDS_FRACTION(v)) {
        rates.push_back(FractionOf(v));
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(v)) {
        const TFraction low = FractionOf(gst_value_get_fraction_range_min(v));
        const TFraction high = FractionOf(gst_value_get_fraction_range_max(v));
        // Within a range the preview rate is asked as is. For a 5..30 range, a preview rate of 50
        // gives 30/1 and a rate of 2 gives 5/1.
        if (previewRate <= low.Value())
            return low;
        if (previewRate >= high.Value())
            return high;
        return {previewRate, 1};
    } else if (GST_VALUE_HOLDS_LIST(v)) {
        for (guint i = 0; i < gst_value_list_get_size(v); ++i)
            if (const GValue* item = gst_value_list_get_value(v, i); GST_VALUE_HOLDS_FRACTION(item))
                rates.push_back(FractionOf(item));
    }
    std::optional<TFraction> best, slowest;
    for (const TFraction& r : rates) {
        if (r.Num <= 0)
            continue;  // 0/1: a variable rate says nothing to compare
        // A list of 60, 30 and 15 with preview 50 gives 30. A list of 60 and 120 has nothing at or
        // below 50, so the slowest, 60, is asked.
        if (r.Value() <= previewRate && (!best || r.Value() > best->Value()))
            best = r;
        if (!slowest || r.Value() < slowest->Value())
            slowest = r;
    }
    if (best)
        return *best;
    // When only 0/1 entries are present, the result is 0/1, and CameraModeCaps then writes no
    // framerate field.
    return slowest.value_or(TFraction{0, 1});
}

std::optional<TModeKind> KindOf(const GstStructure* s)
{
    const char* name = gst_structure_get_name(s);
    if (g_str_equal(name, "video/x-raw"))
        return TModeKind::Raw;
    if (g_str_equal(name, "image/jpeg"))
        return TModeKind::Jpeg;
    // The caps take ownership of the copied structure, and TCapsPtr frees both.
    TCapsPtr one(gst_caps_new_full(gst_structure_copy(s), nullptr));
    if (CanDecode(one.get()))
        return TModeKind::Other;
    return std::nullopt;
}

struct TCandidate {
    TCameraMode Mode;
    double Rate = 0;  // frames per second, counted up to the preview rate: more serves nothing
    bool Exact = false;
    bool Covers = false;  // at least the capture size in both directions
};

// Which of two candidates serves better; see the header for the rules.
bool Better(const TCandidate& a, const TCandidate& b)
{
    // For 1280x720 requested, an exact 1280x720 at 15 fps beats a covering 1920x1080 at 30 fps,
    // because exactness is checked before rate.
    if (a.Exact != b.Exact)
        return a.Exact;
    if (!a.Exact && a.Covers != b.Covers)
        return a.Covers;
    // Rates are already capped at the preview rate, so with preview 50 a 60 fps mode ties with a
    // 50 fps one.
    if (a.Rate != b.Rate)
        return a.Rate > b.Rate;
    if (!a.Exact) {
        const long long areaA = 1LL * a.Mode.Size.width() * a.Mode.Size.height();
        const long long areaB = 1LL * b.Mode.Size.width() * b.Mode.Size.height();
        // When covering, the smaller area wins, which means the least scaling down. When not
        // covering, the larger area wins, which means the least scaling up. The last tie-break
        // follows the declaration order Raw, Jpeg, Other.
        if (areaA != areaB)
            return a.Covers ? areaA < areaB : areaA > areaB;
    }
    return static_cast<int>(a.Mode.Kind) < static_cast<int>(b.Mode.Kind);
}

}  // namespace

bool CanDecode(const GstCaps* caps)
{
    // Decoders of at least marginal rank are listed, and the filter keeps those whose sink
    // template can intersect the caps. Both lists are freed before returning.
    GList* decoders =
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
    GList* fitting = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    const bool found = fitting != nullptr;
    gst_plugin_feature_list_free(fitting);
    gst_plugin_feature_list_free(decoders);
    return found;
}

std::optional<TCameraMode> ChooseCameraMode(const GstCaps* offered, QSize size, int previewRate)
{
    if (!offered || gst_caps_is_empty(offered))
        return std::nullopt;
    if (gst_caps_is_any(offered))  // the source says nothing: ask for raw video as configured
        return TCameraMode{"video/x-raw", TModeKind::Raw, size, previewRate, 1, false};

    std::optional<TCandidate> best;
    for (guint i = 0; i < gst_caps_get_size(offered); ++i) {
        const GstStructure* s = gst_caps_get_structure(offered, i);
        const std::optional<TModeKind> kind = KindOf(s);
        if (!kind)
            continue;
        const TFraction rate = BestRate(s, previewRate);
        for (int w : Dimensions(s, "width", size.width())) {
            for (int h : Dimensions(s, "height", size.height())) {
                TCandidate c;
                c.Mode.MediaType = QString::fromUtf8(gst_structure_get_name(s));
                c.Mode.Kind = *kind;
                c.Mode.Size = QSize(w, h);
                c.Mode.Rate = rate.Num;
                c.Mode.RateDenominator = rate.Den;
                // The ranking rate is capped at the preview rate, while the mode keeps the rate
                // actually asked.
                c.Rate = std::min(rate.Value(), static_cast<double>(previewRate));
                c.Exact = w == size.width() && h == size.height();
                c.Covers = w >= size.width() && h >= size.height();
                c.Mode.Scaled = !c.Exact;
                if (!best || Better(c, *best))
                    best = c;
            }
        }
    }
    if (!best)
        return std::nullopt;
    return best->Mode;
}

GstCaps* CameraModeCaps(const TCameraMode& mode)
{
    GstCaps* caps = gst_caps_new_empty_simple(mode.MediaType.toUtf8().constData());
    if (!mode.Size.isEmpty())
        gst_caps_set_simple(caps, "width", G_TYPE_INT, mode.Size.width(), "height", G_TYPE_INT,
                            mode.Size.height(), nullptr);
    if (mode.Rate > 0)
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, mode.Rate, mode.RateDenominator, nullptr);
    return caps;
}

QString CameraModeText(const TCameraMode& mode)
{
    QString type;
    switch (mode.Kind) {
    case TModeKind::Raw:
        type = QStringLiteral("raw");
        break;
    case TModeKind::Jpeg:
        type = QStringLiteral("MJPEG");
        break;
    case TModeKind::Other:
        // "video/x-h264" becomes "H264": section 1 is "x-h264", dropping "x-" leaves "h264", and
        // upper-casing gives "H264".
        type = mode.MediaType.section(QLatin1Char('/'), 1).remove(QStringLiteral("x-")).toUpper();
        break;
    }
    QString text = type;
    if (!mode.Size.isEmpty())
        text += QStringLiteral(" %1x%2").arg(mode.Size.width()).arg(mode.Size.height());
    if (mode.Rate > 0) {
        const double fps = static_cast<double>(mode.Rate) / mode.RateDenominator;
        // Four significant digits turn 30000/1001 into "29.97".
        text += QStringLiteral(" %1 fps").arg(QString::number(fps, 'g', 4));
    }
    if (mode.Scaled)
        text += QStringLiteral(" (scaled)");
    return text;
}
