// A camera for the tests, below the kernel interface: preloaded into a test, this library
// answers open, stat, ioctl and mmap for one device path the way a UVC camera's driver does,
// so the program's real Video4Linux code (and GStreamer's v4l2src) runs against it.
//
// The device: YUYV 640x480 at 30 and 15 fps, YUYV 1280x720 at 10 fps, MJPEG 640x480 and
// 1280x720 at 30 and 15 fps; brightness, contrast, white balance with its automatic switch,
// gamma, and sharpness present but disabled. Pictures are solid red YUYV, and in MJPEG modes
// the JPEG file named by PICTOVA_FAKE_V4L2_JPEG (nothing decodable without it).
// Every format and control set is appended to the file named by PICTOVA_FAKE_V4L2_LOG.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The device path used when PICTOVA_FAKE_V4L2 is unset; when that variable is set, its value
// replaces this path in every comparison IsFakePath makes.
#define FAKE_PATH "/dev/pictova-fake-video0"
// open and dup record at most this many descriptors; past that the descriptor is still returned
// but is not recognised as fake, so its ioctls reach /dev/null itself.
#define MAX_FDS 16
// REQBUFS clamps the requested buffer count to this, so asking for 32 gives 8.
#define MAX_BUFFERS 8

// Guards fakeFds and fakeFdCount, and is held around the answer to every ioctl except DQBUF.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
// Descriptors, dup copies included, that stand for the fake device; entries are unordered because
// close moves the last entry into the slot it frees.
static int fakeFds[MAX_FDS];
static int fakeFdCount;

// One control: what QUERYCTRL describes (type, range, step, default, flags) and the value that
// G_CTRL reports and S_CTRL replaces.
struct Control {
    __u32 id;
    const char* name;
    __u32 type;
    __s32 min, max, step, def, value;
    __u32 flags;
};
// Not const: S_CTRL stores values here and the white balance switch rewrites the temperature's
// flags; the temperature starts inactive because the automatic switch starts at 1.
static struct Control controls[] = {
    {V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 0, 0},
    {V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 100, 1, 32, 32, 0},
    {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1, 1, 0},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10,
     4600, 4600, V4L2_CTRL_FLAG_INACTIVE},
    {V4L2_CID_GAMMA, "Gamma", V4L2_CTRL_TYPE_INTEGER, 72, 500, 1, 100, 100, 0},
    {V4L2_CID_SHARPNESS, "Sharpness", V4L2_CTRL_TYPE_INTEGER, 0, 7, 1, 3, 3, V4L2_CTRL_FLAG_DISABLED},
};
#define CONTROL_COUNT (sizeof controls / sizeof controls[0])

// One size of one pixel format with up to two discrete rates; Parameters falls back to rates[0]
// for a rate the mode does not offer.
struct Mode {
    __u32 format;
    __u32 width, height;
    __u32 rates[2];  // frames per second, 0 = none
};
// FindMode, frame size enumeration and frame interval enumeration all read this table, and
// FillFormat falls back to its first entry.
static const struct Mode modes[] = {
    {V4L2_PIX_FMT_YUYV, 640, 480, {30, 15}},
    {V4L2_PIX_FMT_YUYV, 1280, 720, {10, 0}},
    {V4L2_PIX_FMT_MJPEG, 640, 480, {30, 15}},
    {V4L2_PIX_FMT_MJPEG, 1280, 720, {30, 15}},
};
#define MODE_COUNT (sizeof modes / sizeof modes[0])
// Indexed directly by VIDIOC_ENUM_FMT, which rejects index 2 and above.
static const __u32 formats[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};

// The format S_FMT stores and G_FMT returns, at 2 bytes per pixel: 640x480 gives 1280 bytes per
// line and 614400 in all; REQBUFS sizes buffers from sizeimage and Paint fills that many bytes.
static struct v4l2_pix_format current = {.width = 640,
                                         .height = 480,
                                         .pixelformat = V4L2_PIX_FMT_YUYV,
                                         .field = V4L2_FIELD_NONE,
                                         .bytesperline = 1280,
                                         .sizeimage = 640 * 480 * 2,
                                         .colorspace = V4L2_COLORSPACE_SRGB};
// Set by S_PARM; DQBUF spaces pictures 1/currentRate seconds apart.
static __u32 currentRate = 30;

// A capture buffer: heap memory that mmap hands out, its length, and whether QBUF has queued it
// for the next picture.
struct Buffer {
    void* memory;
    size_t length;
    int queued;
};
static struct Buffer buffers[MAX_BUFFERS];
static unsigned bufferCount;
static int streaming;
// Numbers each dequeued picture and is not reset by STREAMOFF, so it keeps counting across stream
// restarts.
static __u32 sequence;
// The absolute monotonic time at which the next DQBUF may deliver.
static struct timespec nextPicture;

// The file is opened and closed for each line, so nothing stays buffered between calls; without
// the variable, or when the file cannot be opened, the message is dropped.
static void Log(const char* format, ...)
{
    const char* path = getenv("PICTOVA_FAKE_V4L2_LOG");
    if (!path)
        return;
    FILE* f = fopen(path, "a");
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

// An exact string comparison: a null path never matches, and neither does another spelling of the
// same device.
static int IsFakePath(const char* path)
{
    const char* wanted = getenv("PICTOVA_FAKE_V4L2");
    return path && strcmp(path, wanted ? wanted : FAKE_PATH) == 0;
}

// Takes the lock because dup and close on other threads change the table while it is scanned.
static int IsFakeFd(int fd)
{
    pthread_mutex_lock(&lock);
    int found = 0;
    for (int i = 0; i < fakeFdCount; ++i)
        found |= fakeFds[i] == fd;
    pthread_mutex_unlock(&lock);
    return found;
}

// Calls the next open in the symbol lookup order, so the interposed open below is not re-entered;
// the pointer is looked up once, on first use.
static int RealOpen(const char* path, int flags, mode_t mode)
{
    static int (*next)(const char*, int, ...);
    if (!next)
        next = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    return next(path, flags, mode);
}

// The device is /dev/null underneath: a character device that is always ready to read, so
// whoever polls it goes straight to VIDIOC_DQBUF, which waits for the next picture.
static int OpenFake(int flags)
{
    // Creation and truncation flags are dropped and read-write access is added, whatever the
    // caller asked for.
    int fd = RealOpen("/dev/null", (flags & ~(O_CREAT | O_TRUNC)) | O_RDWR, 0);
    if (fd < 0)
        return fd;
    pthread_mutex_lock(&lock);
    if (fakeFdCount < MAX_FDS)
        fakeFds[fakeFdCount++] = fd;
    pthread_mutex_unlock(&lock);
    return fd;
}

// open and open64: the mode is there only when a file may be created.
static int OpenEither(const char* path, int flags, va_list args)
{
    const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
    return IsFakePath(path) ? OpenFake(flags) : RealOpen(path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = OpenEither(path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = OpenEither(path, flags, args);
    va_end(args);
    return fd;
}

// GStreamer's buffer pool works on a duplicate of the device's descriptor.
int dup(int fd)
{
    static int (*next)(int);
    if (!next)
        next = (int (*)(int))dlsym(RTLD_NEXT, "dup");
    // The copy is recorded only when the original is fake, so ioctl and mmap on the copy reach the
    // fake device as well.
    const int copy = next(fd);
    if (copy >= 0 && IsFakeFd(fd)) {
        pthread_mutex_lock(&lock);
        if (fakeFdCount < MAX_FDS)
            fakeFds[fakeFdCount++] = copy;
        pthread_mutex_unlock(&lock);
    }
    return copy;
}

int close(int fd)
{
    static int (*next)(int);
    if (!next)
        next = (int (*)(int))dlsym(RTLD_NEXT, "close");
    // The entry is removed before the real close, so a later open that reuses the same number is
    // not taken for the fake device.
    pthread_mutex_lock(&lock);
    for (int i = 0; i < fakeFdCount; ++i) {
        if (fakeFds[i] == fd) {
            fakeFds[i] = fakeFds[--fakeFdCount];
            break;
        }
    }
    pthread_mutex_unlock(&lock);
    return next(fd);
}

int stat(const char* path, struct stat* info)
{
    static int (*next)(const char*, struct stat*);
    if (!next)
        next = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
    // A caller checking that the path exists and is a character device gets /dev/null's answer.
    return next(IsFakePath(path) ? "/dev/null" : path, info);
}

int stat64(const char* path, struct stat64* info)
{
    static int (*next)(const char*, struct stat64*);
    if (!next)
        next = (int (*)(const char*, struct stat64*))dlsym(RTLD_NEXT, "stat64");
    return next(IsFakePath(path) ? "/dev/null" : path, info);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    static void* (*next)(void*, size_t, int, int, int, off_t);
    if (!next)
        next = (void* (*)(void*, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap");
    if (fd >= 0 && IsFakeFd(fd)) {
        // QUERYBUF reports offset index * 0x1000000, so dividing recovers the buffer: offset
        // 0x2000000 gives buffer 2. The length may be shorter than the buffer but not longer;
        // address, protection and flags are ignored.
        const unsigned index = (unsigned)(offset / 0x1000000);
        if (index >= bufferCount || length > buffers[index].length) {
            errno = EINVAL;
            return MAP_FAILED;
        }
        return buffers[index].memory;  // one mapping per buffer, as the driver's
    }
    return next(address, length, protection, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    return mmap(address, length, protection, flags, fd, offset);
}

int munmap(void* address, size_t length)
{
    static int (*next)(void*, size_t);
    if (!next)
        next = (int (*)(void*, size_t))dlsym(RTLD_NEXT, "munmap");
    // Buffer memory is freed by the next REQBUFS rather than here, so unmapping a buffer only
    // reports success.
    for (unsigned i = 0; i < bufferCount; ++i)
        if (buffers[i].memory == address)
            return 0;  // freed with the buffers
    return next(address, length);
}

// A linear search by id; an unknown id gives NULL, which the control requests turn into EINVAL.
static struct Control* FindControl(__u32 id)
{
    for (size_t i = 0; i < CONTROL_COUNT; ++i)
        if (controls[i].id == id)
            return &controls[i];
    return NULL;
}

// Sets errno and returns -1, the failure convention of ioctl.
static int Fail(int error)
{
    errno = error;
    return -1;
}

static const struct Mode* FindMode(__u32 format, __u32 width, __u32 height)
{
    for (size_t i = 0; i < MODE_COUNT; ++i)
        if (modes[i].format == format && modes[i].width == width && modes[i].height == height)
            return &modes[i];
    return NULL;
}

// Picks the exact mode, else 640x480 in the asked format, else the first mode, then rewrites the
// whole struct: MJPEG 800x600 becomes MJPEG 640x480, and an unknown format becomes YUYV 640x480.
// MJPEG is also given 2 bytes per pixel, so a 1280x720 buffer holds 1843200 bytes, the most
// PaintJpeg can read.
static void FillFormat(struct v4l2_pix_format* pix)
{
    const struct Mode* mode = FindMode(pix->pixelformat, pix->width, pix->height);
    if (!mode)
        mode = FindMode(pix->pixelformat, 640, 480);
    if (!mode)
        mode = &modes[0];
    memset(pix, 0, sizeof *pix);
    pix->pixelformat = mode->format;
    pix->width = mode->width;
    pix->height = mode->height;
    pix->field = V4L2_FIELD_NONE;
    pix->bytesperline = mode->format == V4L2_PIX_FMT_YUYV ? mode->width * 2 : 0;
    pix->sizeimage = mode->width * mode->height * 2;
    pix->colorspace = V4L2_COLORSPACE_SRGB;
}

static int Control(unsigned long request, void* arg)
{
    if (request == VIDIOC_QUERYCTRL) {
        struct v4l2_queryctrl* q = arg;
        // Enumeration with NEXT_CTRL is refused, so callers have to query control ids one at a
        // time.
        if (q->id & V4L2_CTRL_FLAG_NEXT_CTRL)
            return Fail(EINVAL);
        struct Control* c = FindControl(q->id);
        if (!c)
            return Fail(EINVAL);
        memset(q, 0, sizeof *q);
        q->id = c->id;
        q->type = c->type;
        snprintf((char*)q->name, sizeof q->name, "%s", c->name);
        q->minimum = c->min;
        q->maximum = c->max;
        q->step = c->step;
        q->default_value = c->def;
        q->flags = c->flags;
        return 0;
    }
    struct v4l2_control* v = arg;
    struct Control* c = FindControl(v->id);
    // A disabled control is still described by QUERYCTRL, with its flag, but fails G_CTRL and
    // S_CTRL.
    if (!c || (c->flags & V4L2_CTRL_FLAG_DISABLED))
        return Fail(EINVAL);
    if (request == VIDIOC_G_CTRL) {
        v->value = c->value;
        return 0;
    }
    // A control the automatic mode drives refuses values, as UVC drivers do.
    if (c->flags & V4L2_CTRL_FLAG_INACTIVE)
        return Fail(EBUSY);
    // Only the bounds are checked; the value is stored as given, without rounding to the step.
    if (v->value < c->min || v->value > c->max)
        return Fail(ERANGE);
    c->value = v->value;
    Log("S_CTRL %s %d", c->name, v->value);
    // Turning the automatic switch on marks the temperature inactive, so S_CTRL on it then fails
    // with EBUSY; turning it off makes the temperature settable again.
    if (c->id == V4L2_CID_AUTO_WHITE_BALANCE) {
        struct Control* temperature = FindControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE);
        temperature->flags = v->value ? V4L2_CTRL_FLAG_INACTIVE : 0;
    }
    return 0;
}

static void Fourcc(__u32 format, char* text)
{
    // V4L2 packs the first character in the lowest byte; text needs room for five chars, including
    // the terminator.
    for (int i = 0; i < 4; ++i)
        text[i] = (char)((format >> (8 * i)) & 0xff);
    text[4] = 0;
}

// Answer routes only the three enumeration requests here, so anything that is neither ENUM_FMT nor
// ENUM_FRAMESIZES is read as a frame interval request.
static int Enumerate(unsigned long request, void* arg)
{
    if (request == VIDIOC_ENUM_FMT) {
        struct v4l2_fmtdesc* f = arg;
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || f->index >= 2)
            return Fail(EINVAL);
        const __u32 index = f->index;
        memset(f, 0, sizeof *f);
        f->index = index;
        f->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f->pixelformat = formats[index];
        f->flags = formats[index] == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        snprintf((char*)f->description, sizeof f->description, "%s",
                 formats[index] == V4L2_PIX_FMT_MJPEG ? "Motion-JPEG" : "YUYV 4:2:2");
        return 0;
    }
    if (request == VIDIOC_ENUM_FRAMESIZES) {
        struct v4l2_frmsizeenum* s = arg;
        // n counts the modes of the asked format, and the index-th of them is returned: MJPEG
        // index 1 gives 1280x720. An index past the last ends the enumeration with EINVAL.
        __u32 n = 0;
        for (size_t i = 0; i < MODE_COUNT; ++i) {
            if (modes[i].format != s->pixel_format)
                continue;
            if (n++ == s->index) {
                s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                s->discrete.width = modes[i].width;
                s->discrete.height = modes[i].height;
                return 0;
            }
        }
        return Fail(EINVAL);
    }
    struct v4l2_frmivalenum* r = arg;
    const struct Mode* mode = FindMode(r->pixel_format, r->width, r->height);
    // A zero rate ends the list: YUYV 1280x720 answers index 0 with an interval of 1/10 and index
    // 1 with EINVAL.
    if (!mode || r->index >= 2 || mode->rates[r->index] == 0)
        return Fail(EINVAL);
    r->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    r->discrete.numerator = 1;
    r->discrete.denominator = mode->rates[r->index];
    return 0;
}

static int Format(unsigned long request, void* arg)
{
    struct v4l2_format* f = arg;
    if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return Fail(EINVAL);
    // G_FMT returns the stored format as it is; TRY_FMT and S_FMT both adjust the caller's format,
    // but only S_FMT stores it.
    if (request == VIDIOC_G_FMT) {
        f->fmt.pix = current;
        return 0;
    }
    FillFormat(&f->fmt.pix);
    if (request == VIDIOC_S_FMT) {
        // Buffers were sized for the stored format, so a new one is refused until REQBUFS with
        // count 0 has released them and streaming is off.
        if (streaming || bufferCount)
            return Fail(EBUSY);
        current = f->fmt.pix;
        char text[5];
        Fourcc(current.pixelformat, text);
        Log("S_FMT %s %ux%u", text, current.width, current.height);
    }
    return 0;
}

static int Parameters(unsigned long request, void* arg)
{
    struct v4l2_streamparm* p = arg;
    if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return Fail(EINVAL);
    if (request == VIDIOC_S_PARM) {
        const struct v4l2_fract* t = &p->parm.capture.timeperframe;
        const struct Mode* mode = FindMode(current.pixelformat, current.width, current.height);
        // timeperframe becomes whole frames per second: 1/15 gives 15 and 2/30 gives 15, and a
        // zero numerator gives 30. A rate the mode lacks becomes its first rate, so 25 at YUYV
        // 640x480 gives 30.
        __u32 rate = t->numerator ? t->denominator / t->numerator : 30;
        if (mode && rate != mode->rates[0] && rate != mode->rates[1])
            rate = mode->rates[0];
        currentRate = rate;
        Log("S_PARM %u fps", rate);
    }
    // Both G_PARM and S_PARM reply with the stored rate as 1/currentRate.
    memset(&p->parm, 0, sizeof p->parm);
    p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p->parm.capture.timeperframe.numerator = 1;
    p->parm.capture.timeperframe.denominator = currentRate;
    return 0;
}

// Solid red in YUYV (BT.601, limited range).
static void Paint(struct Buffer* b)
{
    unsigned char* p = b->memory;
    // Whole 4-byte groups, each covering two pixels, are written up to sizeimage; this matches the
    // buffer length because S_FMT is refused while buffers exist.
    for (size_t i = 0; i + 3 < current.sizeimage; i += 4) {
        p[i] = 81;
        p[i + 1] = 90;
        p[i + 2] = 81;
        p[i + 3] = 240;
    }
}

// The picture of an MJPEG mode: the file's bytes; its length is what the buffer holds.
static size_t PaintJpeg(struct Buffer* b)
{
    const char* path = getenv("PICTOVA_FAKE_V4L2_JPEG");
    FILE* f = path ? fopen(path, "rb") : NULL;
    // Without the file the buffer keeps its previous bytes and is reported full; a file longer
    // than the buffer is cut at the buffer's length.
    if (!f)
        return b->length;
    const size_t n = fread(b->memory, 1, b->length, f);
    fclose(f);
    return n;
}

static int Buffers(unsigned long request, void* arg)
{
    if (request == VIDIOC_REQBUFS) {
        struct v4l2_requestbuffers* r = arg;
        if (r->memory != V4L2_MEMORY_MMAP)
            return Fail(EINVAL);
        // Each REQBUFS first releases the previous buffers; a count of 0 leaves none, which lets
        // S_FMT succeed again.
        for (unsigned i = 0; i < bufferCount; ++i)
            free(buffers[i].memory);
        bufferCount = r->count > MAX_BUFFERS ? MAX_BUFFERS : r->count;
        for (unsigned i = 0; i < bufferCount; ++i) {
            buffers[i].length = current.sizeimage;
            // The size is rounded up to a multiple of the 4096 alignment: 614400 is exactly 150
            // pages and 1843200 exactly 450.
            buffers[i].memory = aligned_alloc(4096, (current.sizeimage + 4095) / 4096 * 4096);
            buffers[i].queued = 0;
        }
        r->count = bufferCount;
        r->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
        return 0;
    }
    if (request == VIDIOC_STREAMON || request == VIDIOC_STREAMOFF) {
        streaming = request == VIDIOC_STREAMON;
        // Setting the next picture's time to now makes the first DQBUF after STREAMON return at
        // once; STREAMOFF also takes back every queued buffer.
        clock_gettime(CLOCK_MONOTONIC, &nextPicture);
        if (!streaming)
            for (unsigned i = 0; i < bufferCount; ++i)
                buffers[i].queued = 0;
        return 0;
    }
    struct v4l2_buffer* b = arg;
    // DQBUF is exempt because it fills the index in rather than reading it.
    if (request != VIDIOC_DQBUF && b->index >= bufferCount)
        return Fail(EINVAL);
    if (request == VIDIOC_QUERYBUF) {
        b->length = (__u32)buffers[b->index].length;
        b->m.offset = b->index * 0x1000000;
        b->flags = buffers[b->index].queued ? V4L2_BUF_FLAG_QUEUED : 0;
        return 0;
    }
    if (request == VIDIOC_QBUF) {
        buffers[b->index].queued = 1;
        return 0;
    }
    // DQBUF: the next picture when its time has come.
    unsigned index = bufferCount;
    // The queued buffer with the lowest index is chosen, not the one queued first.
    for (unsigned i = 0; i < bufferCount && index == bufferCount; ++i)
        if (buffers[i].queued)
            index = i;
    // Both cases give EAGAIN at once: DQBUF never waits for a QBUF, only for the picture's time.
    if (!streaming || index == bufferCount)
        return Fail(EAGAIN);
    // Sleeps until the scheduled time, then steps it by one frame (33333333 ns at 30 fps); because
    // the step is taken from the schedule and not from now, a late caller gets pictures without
    // waiting until it catches up.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &nextPicture, NULL);
    nextPicture.tv_nsec += 1000000000L / (long)currentRate;
    // At any rate of 1 fps or more the step is under a second, so a single carry keeps tv_nsec in
    // range.
    if (nextPicture.tv_nsec >= 1000000000L) {
        nextPicture.tv_sec += 1;
        nextPicture.tv_nsec -= 1000000000L;
    }
    size_t used = current.sizeimage;
    if (current.pixelformat == V4L2_PIX_FMT_MJPEG)
        used = PaintJpeg(&buffers[index]);
    else
        Paint(&buffers[index]);
    // The buffer now belongs to the caller until it is queued again.
    buffers[index].queued = 0;
    b->index = index;
    b->bytesused = (__u32)used;
    b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    b->field = V4L2_FIELD_NONE;
    b->sequence = sequence++;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    b->timestamp.tv_sec = now.tv_sec;
    // The timestamp is taken after painting, from the monotonic clock the flag names.
    b->timestamp.tv_usec = now.tv_nsec / 1000;
    b->length = (__u32)buffers[index].length;
    b->m.offset = index * 0x1000000;
    return 0;
}

static int Answer(unsigned long request, void* arg)
{
    // Unknown requests fail with ENOTTY, the error for an ioctl a device does not support.
    switch (request) {
    case VIDIOC_QUERYCAP: {
        struct v4l2_capability* c = arg;
        memset(c, 0, sizeof *c);
        snprintf((char*)c->driver, sizeof c->driver, "uvcvideo");
        snprintf((char*)c->card, sizeof c->card, "Pictova Fake Camera");
        snprintf((char*)c->bus_info, sizeof c->bus_info, "usb-0000:00:14.0-1");
        c->version = 0x060100;
        c->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        c->capabilities = c->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        struct v4l2_input* in = arg;
        if (in->index != 0)
            return Fail(EINVAL);
        memset(in, 0, sizeof *in);
        snprintf((char*)in->name, sizeof in->name, "Camera 1");
        in->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *(int*)arg = 0;
        return 0;
    case VIDIOC_S_INPUT:
        // The only input is 0; selecting any other fails.
        return *(int*)arg == 0 ? 0 : Fail(EINVAL);
    case VIDIOC_QUERYCTRL:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL:
        return Control(request, arg);
    case VIDIOC_ENUM_FMT:
    case VIDIOC_ENUM_FRAMESIZES:
    case VIDIOC_ENUM_FRAMEINTERVALS:
        return Enumerate(request, arg);
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT:
        return Format(request, arg);
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM:
        return Parameters(request, arg);
    case VIDIOC_REQBUFS:
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF:
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF:
        return Buffers(request, arg);
    default:
        return Fail(ENOTTY);
    }
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*next)(int, unsigned long, ...);
    if (!next)
        next = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    va_list args;
    va_start(args, request);
    // Every request handled here takes one pointer argument, so exactly one is read, and it is
    // also what is passed on for real descriptors.
    void* arg = va_arg(args, void*);
    va_end(args);
    if (!IsFakeFd(fd))
        return next(fd, request, arg);
    pthread_mutex_lock(&lock);
    // DQBUF sleeps until the next picture without holding the lock for others' controls.
    int result;
    if (request == VIDIOC_DQBUF) {
        pthread_mutex_unlock(&lock);
        result = Answer(request, arg);
    } else {
        result = Answer(request, arg);
        pthread_mutex_unlock(&lock);
    }
    return result;
}
