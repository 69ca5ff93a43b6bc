/*
 * Starts the optional trace for a face and reports, through ShowWhenIdle, a trace that could not
 * start or has stopped. The writer's stop callback stores why under the mutex and raises
 * m_stopped; the watch then runs Stopped, which takes why and queues the message.
 */
#include "face/WindowTrace.h"

#include "face/Face.h"
#include "face/Messages.h"
#include "face/Operations.h"
#include "host/Events.h"

WindowTrace::WindowTrace(Face &face, const WindowOptions &options) : m_face(face)
{
    if (!options.Fault.empty()) {
        ShowWhenIdle(face, TraceMessage(false, options.Fault));
        return;
    }
    if (options.TraceFile.empty())
        return;
    // The watch is set before the writer starts, so a stop raised at once is not missed.
    ThreadEvents().Watch(m_stopped.Handle(), [this] { Stopped(); });
    m_watching = true;
    m_writer.emplace([this](const std::string &why) {
        {
            const std::lock_guard lock(m_mutex);
            m_why = why;
        }
        m_stopped.Raise();
    });
    std::string error;
    if (!m_writer->Start(options.TraceFile, "tq5520", error)) {
        m_writer.reset();
        ShowWhenIdle(face, TraceMessage(false, options.TraceFile + ": " + error));
        return;
    }
    m_link.emplace(face.DeviceLink, *m_writer);
}

WindowTrace::~WindowTrace()
{
    // The link that feeds the writer goes first, then the writer; the watch is removed last.
    m_link.reset();
    m_writer.reset();
    if (m_watching)
        ThreadEvents().Unwatch(m_stopped.Handle());
}

void WindowTrace::Stopped()
{
    // The event is cleared before why is taken, so a stop raised afterwards raises it again.
    m_stopped.Clear();
    std::string why;
    {
        const std::lock_guard lock(m_mutex);
        why.swap(m_why);
    }
    if (!why.empty())
        ShowWhenIdle(m_face, TraceMessage(true, why));
}
