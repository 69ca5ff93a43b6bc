#pragma once

#include <functional>
#include <memory>
#include <vector>

// Who is told of something, in the order they were added. One may be added
// or removed while they are being told: the telling goes on with those
// there were when it began, less the removed ones.
template <typename... Args>
class Listeners
{
public:
    using Id = unsigned;

    Id Add(std::function<void(Args...)> listener)
    {
        m_listeners.push_back(std::make_shared<Entry>(Entry{++m_lastId, std::move(listener)}));
        return m_lastId;
    }

    void Remove(Id id)
    {
        std::erase_if(m_listeners, [&](const std::shared_ptr<Entry> &entry) {
            if (entry->id != id)
                return false;
            entry->removed = true;
            return true;
        });
    }

    void operator()(Args... args) const
    {
        if (m_listeners.size() == 1) {
            const std::shared_ptr<Entry> only = m_listeners.front();
            only->listener(args...);
            return;
        }
        const std::vector<std::shared_ptr<Entry>> now = m_listeners;
        for (const std::shared_ptr<Entry> &entry : now) {
            if (!entry->removed)
                entry->listener(args...);
        }
    }

private:
    struct Entry
    {
        Id id;
        std::function<void(Args...)> listener;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> m_listeners;
    Id m_lastId = 0;
};
