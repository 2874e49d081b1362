#pragma once
// What the recording thread needs from the program that runs it. The main window and
// `pictova-cli record` both implement it. The thread calls every method except
// Synchronize only from inside Synchronize, so implementations run them on their own
// main thread and need no locks of their own.
#include "CapturedPicture.h"

#include <QString>

#include <cstdint>
#include <functional>

// How a recording ended, handed to the final stage.
struct TRecordResult {
    bool Saved = false;  // the file is complete on disk
    int Frames = 0;      // camera frames taken
    int FileFrames = 0;  // frames in the file (with reversal frames)
    QString FileName;
    QString Error;  // user-facing text when Saved is false
    // Why the camera stopped giving pictures part way (empty when it did not): the recording
    // ended at its last picture and what was taken is saved all the same.
    QString CameraStopped;
};

class IRecordHost {
public:
    virtual ~IRecordHost() = default;

    // Runs fn on the host's main thread and returns once it has run.
    virtual void Synchronize(const std::function<void()>& fn) = 0;

    // Copies the latest camera picture; false (picture unchanged) when none is there.
    virtual bool GetPicture(TCapturedPicture& picture) = 0;
    // True once the camera has stopped for good (ended, failed or unplugged), with the reason
    // for the user; asked before each picture is copied.
    virtual bool CameraStopped(QString& reason)
    {
        (void)reason;
        return false;
    }
    // Copies the user's pause and stop requests.
    virtual void ReadRequests(bool& pause, bool& stop) = 0;
    // Freezes the live picture while the file is built.
    virtual void PausePreview() = 0;
    virtual void UpdateStatus(const QString& caption) = 0;
    virtual void SetProgressMax(int value) = 0;
    virtual void SetProgressPos(int value) = 0;
    virtual void ShowProgress(bool visible) = 0;
    // The file could not be written at Stop (error says which file and why): the name to save
    // the take under instead, or empty to give it up. Asked again while saving fails.
    virtual QString SaveElsewhere(const QString& failedFile, const QString& error)
    {
        (void)failedFile;
        (void)error;
        return {};
    }
    // Not even the smallest file fits under the size limit (message says so and what it
    // reached): true to save the take without the limit, false to give it up.
    virtual bool SaveOverLimit(const QString& message)
    {
        (void)message;
        return false;
    }
    // The estimated size of the file in bytes, while recording: of the frames taken so far, or
    // with a frame limit of the whole recording. Shown as it changes.
    virtual void ShowEstimate(std::int64_t bytes) { (void)bytes; }
    // Last call of every run, also after a failure.
    virtual void FinalStage(const TRecordResult& result) = 0;
};
