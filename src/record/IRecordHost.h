#pragma once
// What the recording thread needs from the program that runs it. The main window and
// `pictova-cli record` both implement it. The thread calls every method except
// Synchronize only from inside Synchronize, so implementations run them on their own
// main thread and need no locks of their own.
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One camera picture: 24-bit RGB (red first), top-down rows of Stride bytes.
struct TShot {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    std::vector<std::uint8_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0 || Pixels.empty(); }
};

// How a recording ended, handed to the final stage.
struct TRecordResult {
    bool Saved = false;  // the file is complete on disk
    int Frames = 0;      // camera frames taken
    int FileFrames = 0;  // frames in the file (with reversal frames)
    QString FileName;
    QString Error;  // user-facing text when Saved is false
};

class IRecordHost {
public:
    virtual ~IRecordHost() = default;

    // Runs fn on the host's main thread and returns once it has run.
    virtual void Synchronize(const std::function<void()>& fn) = 0;

    // Copies the latest camera picture into shot; false (shot unchanged) when none is there.
    virtual bool GetShot(TShot& shot) = 0;
    // Copies the pause and stop requests.
    virtual void GetRecStat(bool& pause, bool& stop) = 0;
    // Freezes the live picture while the file is built.
    virtual void PausePreview() = 0;
    virtual void UpdateStatus(const QString& caption) = 0;
    virtual void SetProgressMax(int value) = 0;
    virtual void SetProgressPos(int value) = 0;
    virtual void ShowProgress(bool visible) = 0;
    // Last call of every run, also after a failure.
    virtual void FinalStage(const TRecordResult& result) = 0;
};
