/*
 * Reads the pixels and the pointer image of one X screen and lists its monitors. The constructor
 * probes once what the server allows: whether the root visual stores BGRX words, whether MIT-SHM
 * answers, and whether XFixes answers. grabInto() clips the requested area, tries the shared
 * memory segment, and falls back to GetImage strips in the same call. The segment is kept and
 * grown between grabs by ensureSegment() and given back by releaseSegment(). Monitor lists are
 * asked of the server again on every call, from RandR, Xinerama or the root window's size.
 */
#include "platform/X11ScreenSource.h"

#include "platform/PixelRows.h"
#include "platform/X11Support.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinerama.h>

using X11Support::reply;

namespace {

// Null data or a clear present flag both mean the server lacks the extension, so every caller
// skips that extension's requests.
bool extensionPresent(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data && data->present;
}

QList<QRect> randrMonitors(xcb_connection_t* connection, xcb_window_t root) {
    QList<QRect> result;
    if (!extensionPresent(connection, &xcb_randr_id))
        return result;
    // Asks for the version this library speaks, as Qt does on the same
    // connection, so the server keeps treating the client alike.
    const auto version = reply(
        xcb_randr_query_version_reply, connection,
        xcb_randr_query_version(connection, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION));
    // GetMonitors exists only from RandR 1.5. With an older server the list stays empty, and
    // x11Monitors() falls back to Xinerama or the root window.
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return result;
    // The final 1 asks for the active monitors only.
    const auto monitors = reply(xcb_randr_get_monitors_reply, connection,
                                xcb_randr_get_monitors(connection, root, 1));
    if (!monitors)
        return result;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const QRect rect(it.data->x, it.data->y, it.data->width, it.data->height);
        // Empty rectangles are dropped, so callers never get a monitor of width or height 0.
        if (!rect.isEmpty())
            result << rect;
    }
    return result;
}

QList<QRect> xineramaScreens(xcb_connection_t* connection) {
    QList<QRect> result;
    if (!extensionPresent(connection, &xcb_xinerama_id))
        return result;
    const auto active =
        reply(xcb_xinerama_is_active_reply, connection, xcb_xinerama_is_active(connection));
    // Xinerama can be present but inactive; it then describes no screens worth using.
    if (!active || !active->state)
        return result;
    const auto screens =
        reply(xcb_xinerama_query_screens_reply, connection, xcb_xinerama_query_screens(connection));
    if (!screens)
        return result;
    for (auto it = xcb_xinerama_query_screens_screen_info_iterator(screens.get()); it.rem;
         xcb_xinerama_screen_info_next(&it)) {
        const QRect rect(it.data->x_org, it.data->y_org, it.data->width, it.data->height);
        if (!rect.isEmpty())
            result << rect;
    }
    return result;
}

// The root window's current size; the connection setup only knows the
// size at connection time, and RandR may have changed it since.
QRect rootRect(xcb_connection_t* connection, xcb_window_t root) {
    const auto geometry =
        reply(xcb_get_geometry_reply, connection, xcb_get_geometry(connection, root));
    // A failed request gives a null rectangle, which the callers treat as no screen area at all.
    return geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
}

// Whether the screen's pixels are 32-bit words 0x??RRGGBB in the byte
// order of this machine, the only layout the copy understands.
bool isBgrx32(xcb_connection_t* connection, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The copy treats every four bytes as one native word, so both this machine and the server
    // must be LSB first.
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    bool wordPixels = false;
    // The pixmap format for the root depth decides the storage. Depth 24 stored as 32 bits per
    // pixel with 32-bit row padding passes; packed 24-bit pixels are refused.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth)
            wordPixels = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    if (!wordPixels)
        return false;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            const xcb_visualtype_t* v = visual.data;
            // Only the root visual is checked: it must be TrueColor with red in bits 16 to 23,
            // green in bits 8 to 15 and blue in bits 0 to 7.
            if (v->visual_id == screen->root_visual)
                return v->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v->red_mask == 0xff0000 &&
                       v->green_mask == 0xff00 && v->blue_mask == 0xff;
        }
    }
    return false;
}

// These formats keep one native 32-bit word per pixel, the same word layout the server's BGRX
// pixels have, so rows can be copied byte for byte.
bool isWordFormat(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

QList<QRect> x11Monitors(xcb_connection_t* connection, int screenNumber) {
    const xcb_screen_t* screen = X11Support::screen(connection, screenNumber);
    if (!screen)
        return {};
    // RandR knows the monitors of one X screen.  When Xinerama joins
    // several X screens into one, RandR still describes only the first of
    // them and Xinerama lists them all; otherwise Xinerama is RandR's own
    // summary, and the RandR monitors (which may be user-defined ones) win.
    QList<QRect> result = randrMonitors(connection, screen->root);
    const QList<QRect> xinerama = xineramaScreens(connection);
    // Two X screens joined by Xinerama give two Xinerama rectangles against one RandR monitor, so
    // Xinerama wins. With equal counts the RandR list is kept.
    if (xinerama.size() > result.size())
        result = xinerama;
    // Neither extension answered, so the whole root window counts as one monitor.
    if (result.isEmpty()) {
        const QRect root = rootRect(connection, screen->root);
        if (!root.isEmpty())
            result << root;
    }
    return result;
}

X11ScreenSource::X11ScreenSource(xcb_connection_t* connection, int screenNumber, Transfer transfer)
    : m_connection(connection)
    , m_screenNumber(screenNumber) {
    const xcb_screen_t* screen = X11Support::screen(connection, screenNumber);
    if (!screen)
        return;
    m_root = screen->root;
    // Decided once here: when false, every grabInto() returns false before doing any work.
    m_pixelsReadable = isBgrx32(connection, screen);
    // Shared memory is only tried for readable pixels and Transfer::Automatic. A version reply
    // shows the server answers, but ensureSegment() can still turn sharing off.
    if (m_pixelsReadable && transfer == Transfer::Automatic &&
        extensionPresent(connection, &xcb_shm_id)) {
        const auto version =
            reply(xcb_shm_query_version_reply, connection, xcb_shm_query_version(connection));
        m_sharedUsable = version != nullptr;
    }
    // XFixes answers nothing until the client has said which version it
    // speaks.
    if (extensionPresent(connection, &xcb_xfixes_id)) {
        const auto version = reply(xcb_xfixes_query_version_reply, connection,
                                   xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION,
                                                            XCB_XFIXES_MINOR_VERSION));
        m_pointerReadable = version != nullptr;
    }
}

std::optional<PointerImage> X11ScreenSource::pointerImage() {
    if (!m_pointerReadable)
        return std::nullopt;
    const auto cursor = reply(xcb_xfixes_get_cursor_image_reply, m_connection,
                              xcb_xfixes_get_cursor_image(m_connection));
    // A 24 by 24 cursor needs 576 words in the reply; a shorter reply or a zero size gives no
    // image rather than a read past the data.
    if (!cursor || cursor->width == 0 || cursor->height == 0 ||
        std::size_t(xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get())) <
            std::size_t(cursor->width) * cursor->height)
        return std::nullopt;
    // One premultiplied ARGB word per pixel, as QImage keeps them.
    QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    // The copy goes through scanLine() row by row, so it does not depend on the image's stride.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), pixels + std::size_t(y) * cursor->width,
                    std::size_t(cursor->width) * 4);
    // The image's top-left is the pointer position less the hot spot: a pointer at (100, 50) with
    // hot spot (4, 4) puts it at (96, 46).
    return PointerImage{image, QPoint(cursor->x - cursor->xhot, cursor->y - cursor->yhot)};
}

X11ScreenSource::~X11ScreenSource() {
    releaseSegment();
}

QList<QRect> X11ScreenSource::monitors() const {
    return x11Monitors(m_connection, m_screenNumber);
}

QRect X11ScreenSource::virtualDesktop() const {
    QRect desktop;
    // Two monitors, 1920x1080 at (0, 0) and 1280x1024 at (1920, 0), give (0, 0, 3200x1080). No
    // monitors give a null rectangle.
    for (const QRect& monitor : monitors())
        desktop |= monitor;
    return desktop;
}

bool X11ScreenSource::grabInto(QImage& target, const QPoint& at, const QRect& area) {
    if (!m_pixelsReadable || !isWordFormat(target.format()))
        return false;
    // Clip to the screen, then to the target, and the screen rectangle back
    // to what is left of the target's.
    const QPoint offset = at - area.topLeft();
    // Example: area (-100, 0, 400x300), at (0, 0), a 300x300 target and a 1920x1080 root. The
    // offset is (100, 0), onScreen is (0, 0, 300x300), into is (100, 0, 200x300) and source is (0,
    // 0, 200x300). Target columns left of 100 are left untouched.
    const QRect onScreen = area & rootRect(m_connection, m_root);
    const QRect into = onScreen.translated(offset) & target.rect();
    // Nothing of the area is on screen. This still counts as success, and m_lastGrabShared keeps
    // its value because no pixels were read.
    if (into.isEmpty())
        return true;
    const QRect source = into.translated(-offset);
    // A failed shared grab falls through to GetImage requests, so the caller only sees a failure
    // when both ways fail.
    if (m_sharedUsable && grabShared(target, into.topLeft(), source)) {
        m_lastGrabShared = true;
        return true;
    }
    m_lastGrabShared = false;
    return grabByRequests(target, into.topLeft(), source);
}

void X11ScreenSource::prepareGrabs(const QSize& size) {
    // The segment is sized for the area clipped to the root: 3840x2160 gives 33,177,600 bytes.
    const QRect area = QRect(QPoint(0, 0), size) & rootRect(m_connection, m_root);
    const std::size_t bytes = std::size_t(area.width()) * 4 * std::size_t(area.height());
    // When the segment is already large enough, this does nothing, so repeated calls cost no
    // requests.
    if (!m_sharedUsable || area.isEmpty() || (m_segmentData && m_segmentSize >= bytes))
        return;
    if (!ensureSegment(bytes))
        return;
    // Our write touches every page on this side, and the GetImage below makes the server write
    // them too. A refusal turns sharing off for good.
    std::memset(m_segmentData, 0, bytes);
    const auto image = reply(xcb_shm_get_image_reply, m_connection,
                             xcb_shm_get_image(m_connection, m_root, 0, 0, uint16_t(area.width()),
                                               uint16_t(area.height()), ~0u,
                                               XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0));
    if (!image) {
        releaseSegment();
        m_sharedUsable = false;
    }
}

bool X11ScreenSource::grabShared(QImage& target, const QPoint& to, const QRect& source) {
    // The server writes the rows back to back with no padding, because the pixels are 32-bit words
    // with 32-bit row padding.
    const std::size_t stride = std::size_t(source.width()) * 4;
    if (!ensureSegment(stride * std::size_t(source.height())))
        return false;
    const auto image =
        reply(xcb_shm_get_image_reply, m_connection,
              xcb_shm_get_image(m_connection, m_root, int16_t(source.x()), int16_t(source.y()),
                                uint16_t(source.width()), uint16_t(source.height()), ~0u,
                                XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0));
    // A reply shorter than the rows asked for is treated like a refusal.
    if (!image || image->size < stride * std::size_t(source.height())) {
        // A server that refuses once refuses again; the requests still work.
        releaseSegment();
        m_sharedUsable = false;
        return false;
    }
    copyRowsOpaque(static_cast<const uchar*>(m_segmentData), qsizetype(stride),
                   target.scanLine(to.y()) + qsizetype(to.x()) * 4, target.bytesPerLine(),
                   source.width(), source.height());
    return true;
}

bool X11ScreenSource::grabByRequests(QImage& target, const QPoint& to, const QRect& source) {
    // One reply must stay within the server's request length (which xcb
    // raises with BIG-REQUESTS when the server has it) and the strip limit.
    const std::size_t stride = std::size_t(source.width()) * 4;
    // The maximum request length counts 4-byte units, hence the factor 4. At 65535 units (262140
    // bytes) and a width of 1920 (stride 7680), a strip holds 34 rows.
    const std::size_t maxBytes =
        std::min(std::size_t(xcb_get_maximum_request_length(m_connection)) * 4, m_stripLimit);
    // A strip has at least one row, even when a single row exceeds the limit.
    const int rowsPerStrip = int(std::max<std::size_t>(1, maxBytes / stride));

    const auto request = [&](int row) {
        // The last strip may be shorter: a height of 100 in strips of 34 rows gives 34, 34 and 32.
        const int rows = std::min(rowsPerStrip, source.height() - row);
        return xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(source.x()),
                             int16_t(source.y() + row), uint16_t(source.width()), uint16_t(rows),
                             ~0u);
    };
    // The next strip is asked for before this one is copied, so the server
    // works while we copy.
    xcb_get_image_cookie_t cookie = request(0);
    for (int row = 0; row < source.height(); row += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, source.height() - row);
        const bool more = row + rows < source.height();
        const xcb_get_image_cookie_t next = more ? request(row + rows) : xcb_get_image_cookie_t{};
        const auto image = reply(xcb_get_image_reply, m_connection, cookie);
        const bool complete =
            image && std::size_t(xcb_get_image_data_length(image.get())) >= stride * rows;
        if (!complete) {
            // The request already sent for the next strip is discarded so its reply does not stay
            // queued. Rows copied before the failure remain in the target.
            if (more)
                xcb_discard_reply(m_connection, next.sequence);
            return false;
        }
        copyRowsOpaque(xcb_get_image_data(image.get()), qsizetype(stride),
                       target.scanLine(to.y() + row) + qsizetype(to.x()) * 4, target.bytesPerLine(),
                       source.width(), rows);
        cookie = next;
    }
    return true;
}

bool X11ScreenSource::ensureSegment(std::size_t bytes) {
    // The segment is reused when large enough and never shrinks.
    if (m_segmentData && m_segmentSize >= bytes)
        return true;
    // Growing replaces the segment: the old one is detached before a new one is made.
    releaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* data = shmat(id, nullptr, 0);
    // shmat() reports failure as (void*)-1. The id is removed so the unused segment does not
    // linger in the system.
    if (data == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
    xcb_generic_error_t* error =
        xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, id, 0));
    // Once the server has it attached, the segment can lose its name: the
    // system frees it when both sides detach, even if this process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        // A server on another machine cannot see our memory.
        std::free(error);
        shmdt(data);
        // Sharing stays off, so later grabs go straight to requests instead of trying again.
        m_sharedUsable = false;
        return false;
    }
    m_segment = segment;
    m_segmentData = data;
    m_segmentSize = bytes;
    return true;
}

void X11ScreenSource::releaseSegment() {
    if (!m_segmentData)
        return;
    // When the connection is Qt's and the application object is gone, the connection is closed and
    // no request can be sent. The server drops the client's resources when its connection closes.
    if (!m_qtConnection || qGuiApp) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
    }
    // With IPC_RMID already given, the system frees the memory once both sides have detached.
    shmdt(m_segmentData);
    m_segmentData = nullptr;
    m_segmentSize = 0;
    // Clearing these makes the next ensureSegment() start from scratch.
    m_segment = 0;
}

std::unique_ptr<ScreenSource> createX11ScreenSource() {
    xcb_connection_t* connection = X11Support::qtConnection();
    // Null when the program is not on X11, so callers get no source there.
    if (!connection)
        return nullptr;
    auto source = std::make_unique<X11ScreenSource>(connection, X11Support::defaultScreenNumber());
    // Tells releaseSegment() that this connection may close before this object is destroyed.
    source->m_qtConnection = true;
    return source;
}
