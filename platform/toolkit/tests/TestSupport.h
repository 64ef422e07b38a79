#pragma once

#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/IMigrationItem.h"

#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vantrel::toolkit::testing {

// A migration database in a fresh temporary folder, installed as the current one.
class TemporaryDatabase {
public:
    TemporaryDatabase() { Open(); }
    ~TemporaryDatabase() { DataAccessManager::SetCurrent(nullptr); }

    // Closes every connection and opens the same file again, as a new run would.
    void Reopen() {
        DataAccessManager::SetCurrent(nullptr);
        m_manager.reset();
        Open();
    }

    DataAccessManager& Manager() { return *m_manager; }
    const std::string& Folder() const { return m_folder.Path(); }
    std::string FilePath() const { return m_folder.Path() + "/migration.db"; }

private:
    void Open() {
        DatabaseSettings settings;
        settings.Name = "migration";
        settings.FilePath = FilePath();
        m_manager = std::make_shared<DataAccessManager>(settings);
        m_manager->CreateSchema(false);
        DataAccessManager::SetCurrent(m_manager);
    }

    core::TemporaryFolder m_folder;
    std::shared_ptr<DataAccessManager> m_manager;
};

// An item that is only a path; "downloading" writes the path into the file.
class PathItem : public IMigrationItem {
public:
    explicit PathItem(std::string path, bool directory = false)
        : m_path(std::move(path)), m_directory(directory) {}
    std::string DisplayName() const override { return m_path; }
    void Download(const std::string& localPath) override { core::WriteFileAtomically(localPath, m_path); }
    bool IsDirectory() const override { return m_directory; }
    VersionControlSession* Session() const override { return nullptr; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_directory;
};

// Writes <element path=".." directory=".."/>; reads back only its own element name, so the
// source and target serialisers of a test can be told apart.
class PathItemSerializer : public IMigrationItemSerializer {
public:
    explicit PathItemSerializer(std::string element) : m_element(std::move(element)) {}

    std::shared_ptr<IMigrationItem> LoadItem(const std::string& text, ChangeGroupingMananger&) override {
        pugi::xml_document document;
        if (!document.load_string(text.c_str()) || m_element != document.document_element().name()) {
            throw std::runtime_error(m_element + " cannot read " + text);
        }
        auto root = document.document_element();
        return std::make_shared<PathItem>(root.attribute("path").value(),
                                          root.attribute("directory").as_bool());
    }
    std::string SerializeItem(const IMigrationItem& item) override {
        pugi::xml_document document;
        auto root = document.append_child(m_element.c_str());
        root.append_attribute("path").set_value(item.DisplayName().c_str());
        root.append_attribute("directory").set_value(item.IsDirectory());
        std::ostringstream out;
        document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        return out.str();
    }

private:
    std::string m_element;
};

} // namespace vantrel::toolkit::testing
