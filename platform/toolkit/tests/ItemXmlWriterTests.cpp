#include "TestSupport.h"

#include "platform/toolkit/ItemXmlWriter.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <random>
#include <sstream>

using namespace vantrel;
using namespace vantrel::toolkit;
using namespace vantrel::toolkit::testing;

namespace {

// The text a pugixml document gives for <E A="attribute"><C>text</C></E>, saved as items were
// stored before the writer: raw, without declaration.
std::string DomText(const std::string& attribute, const std::string& text) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("E");
    root.append_attribute("A").set_value(attribute.c_str());
    root.append_child("C").text().set(text.c_str());
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string WriterText(const std::string& attribute, const std::string& text) {
    ItemXmlWriter writer("E");
    writer.Attribute("A", attribute);
    writer.Child("C", text);
    return writer.Finish();
}

} // namespace

// Stored items must stay byte for byte what the document writer made, or text compared across
// databases and tools would differ: every byte value alone, and random strings biased towards
// the characters that are escaped (NUL included: a value ends there, as before).
TEST(ItemXmlWriter, WritesTheBytesTheDocumentWriterWrote) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string value = "a" + std::string(1, static_cast<char>(byte)) + "b";
        ASSERT_EQ(WriterText(value, value), DomText(value, value)) << "byte " << byte;
    }
    const std::string alphabet =
        std::string("&<>\"'\t\r\n\x01\x1f\x7f\x80\xc3\xa9\xff]]>; a$/", 23) + std::string(1, '\0');
    std::mt19937 random(21);
    for (int round = 0; round < 3000; ++round) {
        std::string attribute, text;
        for (std::string* value : {&attribute, &text}) {
            const int length = static_cast<int>(random() % 24);
            for (int i = 0; i < length; ++i) {
                value->push_back(alphabet[random() % alphabet.size()]);
            }
        }
        ASSERT_EQ(WriterText(attribute, text), DomText(attribute, text))
            << "attribute '" << attribute << "' text '" << text << "'";
    }
    EXPECT_EQ(WriterText("", ""), DomText("", ""));
}

TEST(ItemXmlWriter, ClosesEachShapeOfElementAsTheDocumentWriterDid) {
    EXPECT_EQ(ItemXmlWriter("E").Finish(), "<E/>");
    ItemXmlWriter attributes("E");
    attributes.IntAttribute("N", -12);
    attributes.BoolAttribute("B", false);
    EXPECT_EQ(attributes.Finish(), "<E N=\"-12\" B=\"false\"/>");
    ItemXmlWriter children("E");
    children.Child("Empty", "");
    children.Child("T", "x");
    EXPECT_EQ(children.Finish(), "<E><Empty></Empty><T>x</T></E>");

    ItemXmlWriter late("E");
    late.Child("T", "x");
    EXPECT_THROW(late.Attribute("A", "y"), std::logic_error);
}

// The TFS item's stored form, written by the writer, read by the reader (which still parses it
// as a document): every field comes back, and the text is the one the document writer made.
TEST(ItemXmlWriter, TfsItemsReadBackThroughTheDocumentReader) {
    TemporaryDatabase database;
    SqlChangeGroupingMananger manager(nullptr, std::make_shared<TfsMigrationItemSerialzier>(), "s",
                                      MigrationDirection::SourceToTfs);
    struct Case {
        std::string Path;
        int Changeset;
        int DeletionId;
        bool IsDirectory;
    };
    const Case cases[] = {
        {"$/P/a.txt", 12, 0, false},
        {"$/P/folder", TfsMigrationItem::UnknownChangeset, 0, true},
        {"$/P/d\xc3\xa9j\xc3\xa0 & <vu> \"quoted\" 'single'\t.txt", 1, 7, false},
        {"$/P/x", 0, -3, false},
    };
    TfsMigrationItemSerialzier serializer;
    for (const Case& c : cases) {
        TfsMigrationItem item(static_cast<tfs::VersionControlServer*>(nullptr), c.Path, nullptr, c.Changeset,
                              c.DeletionId, c.IsDirectory);
        const std::string text = serializer.SerializeItem(item);

        pugi::xml_document document;
        pugi::xml_node root = document.append_child("TfsMigrationItem");
        root.append_attribute("ServerPath").set_value(c.Path.c_str());
        if (c.Changeset != TfsMigrationItem::UnknownChangeset) {
            root.append_attribute("Changeset").set_value(c.Changeset);
        }
        root.append_attribute("DeletionId").set_value(c.DeletionId);
        root.append_attribute("IsDirectory").set_value(c.IsDirectory);
        std::ostringstream before;
        document.save(before, "", pugi::format_raw | pugi::format_no_declaration);
        EXPECT_EQ(text, before.str());

        auto loaded = std::dynamic_pointer_cast<TfsMigrationItem>(serializer.LoadItem(text, manager));
        ASSERT_TRUE(loaded) << text;
        EXPECT_EQ(loaded->ServerPath(), c.Path);
        EXPECT_EQ(loaded->Changeset(), c.Changeset);
        EXPECT_EQ(loaded->DeletionId(), c.DeletionId);
        EXPECT_EQ(loaded->IsDirectory(), c.IsDirectory);
    }
}
