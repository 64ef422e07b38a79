/*
 * Describes one version of a source file or folder and the serializer that stores such items as
 * text. An item holds only its path, changeset and kind; content is read through the provider when
 * Download is called. Items and serializer keep a plain pointer to the provider, which must
 * therefore outlive them.
 */
#pragma once

#include "platform/toolkit/IMigrationItem.h"

#include <memory>
#include <string>

namespace vantrel::runner::demo {

class DemoProvider;

// A version of a source item: its path at a changeset of the source collection.
class DemoItem : public toolkit::IMigrationItem {
public:
    DemoItem(DemoProvider* provider, std::string path, int changeset, bool directory)
        : m_provider(provider), m_path(std::move(path)), m_changeset(changeset), m_directory(directory) {}

    // For example "$/A/f.txt;C12" for changeset 12.
    std::string DisplayName() const override { return m_path + ";C" + std::to_string(m_changeset); }
    void Download(const std::string& localPath) override;
    bool IsDirectory() const override { return m_directory; }
    toolkit::VersionControlSession* Session() const override;

    const std::string& Path() const { return m_path; }
    int Changeset() const { return m_changeset; }

private:
    // Not owned; Session() returns null when this is null.
    DemoProvider* m_provider;
    std::string m_path;
    int m_changeset;
    bool m_directory;
};

// "F<changeset> <path>" or "D<changeset> <path>".
class DemoItemSerializer : public toolkit::IMigrationItemSerializer {
public:
    explicit DemoItemSerializer(DemoProvider* provider) : m_provider(provider) {}

    std::shared_ptr<toolkit::IMigrationItem> LoadItem(const std::string& text,
                                                      toolkit::ChangeGroupingMananger& manager) override;
    std::string SerializeItem(const toolkit::IMigrationItem& item) override;
    bool CanSerialize(const toolkit::IMigrationItem& item) const override;

private:
    // Handed to each item that LoadItem creates.
    DemoProvider* m_provider;
};

} // namespace vantrel::runner::demo
