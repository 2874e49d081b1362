// pictova-giflib-decode FILE: giflib's whole decode of a file (DGifSlurp: every frame's
// pixels), as a process of its own, to time beside `pictova-cli decode FILE --null`.
// Prints the frame count; exit 1 when giflib refuses the file.
#include <gif_lib.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictova-giflib-decode FILE\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        std::fprintf(stderr, "giflib: %s\n", GifErrorString(gif ? gif->Error : error));
        if (gif)
            DGifCloseFile(gif, &error);
        return 1;
    }
    std::printf("%d\n", gif->ImageCount);
    DGifCloseFile(gif, &error);
    return 0;
}
