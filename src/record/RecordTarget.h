#pragma once
// Whether a recording's file can be written where the user asked, checked before the first
// frame (so a take is never lost to a folder that cannot take it) and again before the file
// is written at Stop.
#include "GIFTypes.h"

#include <QString>

#include <string>

enum class TMakeFolder {
    LastLevel,  // as the gallery folder: made when its parent exists
    WholePath,  // every missing level: a folder deleted while recording comes back
};

// Makes the target's folder when missing and tries a new file in it. Returns an empty text
// when the file can be written, else the system's reason ("Not a directory", "Is a
// directory", "Permission denied", "Read-only file system", ...).
QString CheckRecordTarget(const QString& target, TMakeFolder makeFolder);

// The system's reason for an error number, in the program's (English) words.
QString SystemReason(int error);

// A file stream whose short writes say why (the disk is full, the file too large) instead of
// a bare "Stream write error".
class TCheckedFileStream : public TGIFFileStream {
public:
    using TGIFFileStream::TGIFFileStream;
    size_t Write(const void* buffer, size_t count) override;
};
