#pragma once
// Choosing what to ask of a camera: among the modes its output offers (media type, size,
// frame rates), the one that gives the configured capture size at the highest frame rate.
#include <QSize>
#include <QString>

#include <optional>

typedef struct _GstCaps GstCaps;

enum class TModeKind {
    Raw,   // video/x-raw: converted only
    Jpeg,  // image/jpeg (MJPEG cameras): through the JPEG decoder
    Other  // another compressed type a decoder of this machine takes: through decodebin
};

struct TCameraMode {
    QString MediaType;
    TModeKind Kind = TModeKind::Raw;
    QSize Size;    // empty when the source does not say (any size may come)
    int Rate = 0;  // frames per second asked; 0 when the source does not say
    int RateDenominator = 1;
    bool Scaled = false;  // no mode has the capture size: pictures are scaled to it
};

// Picks the mode for a capture size and preview rate:
// - modes that give the size exactly come first; among them the highest frame rate, counted
//   up to the preview rate (faster serves nothing; a mode offering only faster rates is
//   asked for its slowest); at equal rates raw video wins, then JPEG, then other types;
// - when no mode has the size, the one to scale from: modes at least as large in both
//   directions first, then the same rate rule, then the smallest of them.
// Types nothing here can decode are left out. Returns nothing when no mode remains.
std::optional<TCameraMode> ChooseCameraMode(const GstCaps* offered, QSize size, int previewRate);

// The caps that ask for the mode (type, size and rate where the mode names them).
GstCaps* CameraModeCaps(const TCameraMode& mode);

// "MJPEG 1280x720 30 fps", "raw 640x480 50 fps (scaled)": for the status bar.
QString CameraModeText(const TCameraMode& mode);

// True when some decoder of this machine takes the caps (for types other than raw and JPEG).
bool CanDecode(const GstCaps* caps);
