#pragma once

#include <pugixml.hpp>

#include <QWidget>

#include <string>

namespace vantrel::configuration {

// A page of a session: a form that a plug-in builds, hosts in a tab page and loads from and saves
// into the document. LoadPage fills its controls without marking the file modified (signals
// blocked); every user edit calls MarkModified; SavePage warns about what it cannot check but writes
// what it has. The window title of the page is its tab's title.
class ConfigurationPage : public QWidget {
    Q_OBJECT
public:
    explicit ConfigurationPage(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual void LoadPage(pugi::xml_document& document, const std::string& sessionId) = 0;
    virtual void SavePage(pugi::xml_document& document, const std::string& sessionId) = 0;
    // The run page answers while its migration runs; the window refuses to open, save, create or
    // close then.
    virtual bool IsRunning() const { return false; }

    // Marks the open file modified (nothing when no window exists). Public for the pieces a page
    // is built from.
    static void MarkModified();
};

} // namespace vantrel::configuration
