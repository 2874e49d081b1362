#pragma once
// Errors of the capture layer carry the framework's message and code, shown to the user as
// "<message> ($<code in hex>)." like every other media error of the program.
#include <stdexcept>
#include <string>

typedef struct _GError GError;

class TCameraError : public std::runtime_error {
public:
    TCameraError(const std::string& message, int code, std::string domain = {});
    // Takes the message, code and domain of a GStreamer/GLib error (does not free it).
    static TCameraError FromGError(const GError* error, const std::string& context = {});

    int Code() const { return FCode; }
    const std::string& Message() const { return FMessage; }  // without the code suffix
    const std::string& Domain() const { return FDomain; }

private:
    int FCode;
    std::string FMessage;
    std::string FDomain;
};

// Initialises GStreamer once per process (any thread); throws TCameraError when it cannot.
void EnsureGstInitialised();
