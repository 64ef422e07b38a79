/*
 * Keeps a history of runs in one XML document that is read whole, extended in memory and written
 * back whole. The constructor loads the earlier runs, works out from them since when analysis was
 * left unfinished, and then adds an element for the current run. SetEnd and SetAnalysisLostSince
 * change that element in memory, and nothing reaches the disk until Save. What they record is what
 * the constructor of a later run reads.
 */
#include "framework/detail/RunSummary.h"

#include "framework/detail/FileSetAside.h"
#include "framework/detail/XmlText.h"
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"
#include "platform/toolkit/TraceManager.h"

#include <sstream>
#include <sys/stat.h>

namespace vantrel::framework::detail {

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link with no target still counts as existing, and Load
    // then tries to set it aside.
    return ::lstat(path.c_str(), &info) == 0;
}

// A setting that names a password never reaches the file; other values lose embedded passwords.
std::string SettingValue(const SessionLogSetting& setting) {
    if (core::IsSecretSettingName(setting.Name)) {
        return setting.Value.empty() ? std::string() : std::string(core::HiddenSettingValue);
    }
    return core::RedactSecrets(XmlSafeText(setting.Value));
}

std::string Now() {
    return core::DateTime::UtcNow().ToIsoString();
}

} // namespace

RunSummary::RunSummary(std::string path, const SessionLogRun& run) : m_path(std::move(path)) {
    Load();
    pugi::xml_node root = m_document.child(RootName);
    // This has to run before the current run is appended, since that one has no end yet and would
    // count as unfinished. The walk goes from newest to oldest, each unfinished run overwriting
    // the start found before. With A ended and B and C killed, the result is B's start, unless A
    // holds a lost-analysis time, which then replaces it.
    for (pugi::xml_node earlier = root.last_child(); earlier; earlier = earlier.previous_sibling()) {
        if (std::string_view(earlier.name()) != "run") {
            continue;
        }
        if (earlier.child("end")) {
            if (const pugi::xml_node lost = earlier.child(AnalysisLostName)) {
                m_unfinishedSince = lost.child_value();
            }
            break;
        }
        m_unfinishedSince = earlier.child_value("start");
    }
    m_run = root.append_child("run");
    m_run.append_child("start").text().set(Now().c_str());
    pugi::xml_node settings = m_run.append_child("settings");
    for (const SessionLogSetting& setting : run.Settings) {
        pugi::xml_node node = settings.append_child("setting");
        node.append_attribute("name").set_value(XmlSafeText(setting.Name).c_str());
        node.append_attribute("value").set_value(SettingValue(setting).c_str());
    }
    pugi::xml_node mappings = m_run.append_child("mappings");
    for (const SessionLogMapping& mapping : run.Mappings) {
        pugi::xml_node node = mappings.append_child("mapping");
        node.append_attribute("source").set_value(XmlSafeText(mapping.Source).c_str());
        node.append_attribute("target").set_value(XmlSafeText(mapping.Target).c_str());
        node.append_attribute("cloak").set_value(mapping.Cloak ? "true" : "false");
    }
}

void RunSummary::Load() {
    const std::string suffix(SessionMessageLog::SummarySuffix);
    if (Exists(m_path)) {
        const pugi::xml_parse_result result = m_document.load_file(m_path.c_str());
        if (result && m_document.child(RootName)) {
            return;
        }
        // This drops whatever was parsed, so that the root added below is the only one, also when
        // the file was well formed but had another root. The parse result is a separate value and
        // can still be described afterwards.
        m_document.reset();
        if (const auto aside = SetFileAside(m_path, suffix)) {
            toolkit::TraceManager::TraceWarning("The session summary " + m_path + " could not be read (" +
                                                result.description() + "); it was moved to " + *aside +
                                                " and a new summary was started.");
        } else {
            const std::string fresh = UnusedSiblingName(m_path, suffix);
            toolkit::TraceManager::TraceWarning("The session summary " + m_path + " could not be read (" +
                                                result.description() +
                                                ") and could not be moved aside; it is kept, and this run's "
                                                "summary is written to " +
                                                fresh + ".");
            m_path = fresh;
        }
    }
    m_document.append_child(RootName);
}

void RunSummary::SetEnd() {
    // The first recorded end stays; later calls change nothing.
    if (!m_run.child("end")) {
        m_run.append_child("end").text().set(Now().c_str());
    }
}

void RunSummary::SetAnalysisLostSince(const core::DateTime& since) {
    pugi::xml_node lost = m_run.child(AnalysisLostName);
    if (lost) {
        const auto earlier = core::DateTime::TryParseIso(lost.child_value());
        // The earliest time wins: with 10:00 stored, 12:00 is ignored and 09:00 replaces it. A
        // stored time that does not parse is replaced as well.
        if (earlier && *earlier <= since) {
            return; // an earlier loss of this run covers this one
        }
    } else {
        lost = m_run.append_child(AnalysisLostName);
    }
    lost.text().set(since.ToIsoString().c_str());
}

void RunSummary::Save() const {
    std::ostringstream text;
    // The text is complete in memory before the file is touched, and it includes the earlier runs.
    m_document.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
    core::WriteFileAtomically(m_path, text.str(), 0600);
}

} // namespace vantrel::framework::detail
