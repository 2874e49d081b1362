/*
 * Builds capture-layer errors whose what() text has the code appended in hex, so "Busy" with code
 * 16 reads "Busy ($10).". Message() keeps the bare text. FromGError copies a GLib error and can
 * prefix a context. EnsureGstInitialised runs GStreamer's initialisation once per process and
 * throws the stored failure on that call and on every later one.
 */
#include "CameraError.h"

#include <gst/gst.h>

#include <cstdio>
#include <mutex>

namespace {
std::string WithCode(const std::string& message, int code)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " ($%x).", static_cast<unsigned>(code));
    return message + suffix;
}
}  // namespace

TCameraError::TCameraError(const std::string& message, int code, std::string domain)
    : std::runtime_error(WithCode(message, code))
    , FCode(code)
    , FMessage(message)
    , FDomain(std::move(domain))
{
}

TCameraError TCameraError::FromGError(const GError* error, const std::string& context)
{
    if (!error)
        return TCameraError(context.empty() ? "Unknown media error" : context, 0);
    std::string message = error->message ? error->message : "Unknown media error";
    if (!context.empty())
        message = context + ": " + message;
    return TCameraError(message, error->code, g_quark_to_string(error->domain));
}

void EnsureGstInitialised()
{
    static std::once_flag once;
    static GError* failure = nullptr;
    std::call_once(once, [] {
        // Initialisation can fail without setting an error; a generic one is made so that later
        // calls still see the failure.
        if (!gst_init_check(nullptr, nullptr, &failure) && !failure)
            failure = g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_FAILED,
                                          "GStreamer could not be initialised");
    });
    if (failure)
        throw TCameraError::FromGError(failure);
}
