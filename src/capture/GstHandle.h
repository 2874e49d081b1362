#pragma once
// Owning handles for GStreamer's reference-counted objects: the reference is dropped when the
// handle goes, so a failure part way through building a graph leaks nothing.
#include <gst/gst.h>

#include <memory>

struct TGstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct TGstCapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct TGFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

template <typename T>
using TGstPtr = std::unique_ptr<T, TGstObjectUnref>;
using TCapsPtr = std::unique_ptr<GstCaps, TGstCapsUnref>;
using TGCharPtr = std::unique_ptr<gchar, TGFree>;

// Takes over a reference the caller already holds (a "transfer full" result).
template <typename T>
TGstPtr<T> AdoptGst(T* object)
{
    return TGstPtr<T>(object);
}

// Takes a reference of its own.
template <typename T>
TGstPtr<T> ShareGst(T* object)
{
    return TGstPtr<T>(object ? static_cast<T*>(gst_object_ref(object)) : nullptr);
}
