#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::configuration {

class TfsServerPage;

// Tells a browser which TFS server a page has selected.
class ITfsServerNameSource {
public:
    virtual ~ITfsServerNameSource() = default;
    virtual std::string ServerName() const = 0;
};

// The selected server name of a TFS page, shared with the browsers that read it on their loader
// threads; the page empties it when it goes.
class SelectedServerCell {
public:
    std::string Get() const {
        std::lock_guard guard(m_lock);
        return m_name;
    }
    void Set(std::string name) {
        std::lock_guard guard(m_lock);
        m_name = std::move(name);
    }

private:
    mutable std::mutex m_lock;
    std::string m_name;
};

// The selected server of a TFS page, or "" without a page (or once the page is gone). Safe from
// any thread.
class TfsPageServerNameSource : public ITfsServerNameSource {
public:
    explicit TfsPageServerNameSource(TfsServerPage* page = nullptr);
    std::string ServerName() const override { return m_cell ? m_cell->Get() : std::string(); }

private:
    std::shared_ptr<SelectedServerCell> m_cell;
};

} // namespace vantrel::configuration
