#pragma once

#include "face/WindowOptions.h"
#include "host/Notice.h"
#include "trace/LinkTrace.h"
#include "trace/TraceWriter.h"

#include <mutex>
#include <optional>
#include <string>

class Face;

// The window's link traced to the file of --trace, from construction to
// destruction; the face must outlive it. A trace that cannot be had, or no
// longer be written, is said once in the information box as soon as no
// routine runs (a box in the middle of an exchange would hold it up), and the
// window goes on without it.
class WindowTrace
{
public:
    WindowTrace(Face &face, const WindowOptions &options);
    ~WindowTrace();
    WindowTrace(const WindowTrace &) = delete;
    WindowTrace &operator=(const WindowTrace &) = delete;

private:
    // On the GUI thread, once the writer has stopped.
    void Stopped();

    Face &m_face;
    Notice m_stopped; // raised by the writer's thread
    bool m_watching = false;
    std::mutex m_mutex;
    std::string m_why; // under m_mutex
    std::optional<TraceWriter> m_writer;
    std::optional<LinkTrace> m_link;
};
