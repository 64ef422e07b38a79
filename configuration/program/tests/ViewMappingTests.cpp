// The view mapping logic the StarTeam-like plug-ins share: the overlap check of the two folders,
// the mappings generated from a view tree, and the merge into the existing mappings.
#include "configuration/program/shared/ViewMappings.h"
#include "configuration/program/shared/ViewTree.h"

#include <QTest>

#include <map>

using namespace vantrel;
using namespace vantrel::configuration;
using setwright::ViewMappingEntry;

namespace {

// Takes its arguments in the order branch, source, target, which the tables below rely on; no
// other field of FolderMapping is set here.
FolderMapping Mapping(const std::string& branch, const std::string& source, const std::string& target) {
    FolderMapping mapping;
    mapping.Branch = branch;
    mapping.Source = source;
    mapping.Destination = target;
    return mapping;
}

// Keeps the order of the vector, so the comparisons below check the order of the mappings as well
// as their content. A mapping of branch Rel with source \Proj and target $/T/mine becomes
// "Rel:\Proj -> $/T/mine".
QStringList Lines(const std::vector<FolderMapping>& mappings) {
    QStringList lines;
    for (const FolderMapping& m : mappings) {
        lines << QString::fromStdString(m.Branch + ":" + m.Source + " -> " + m.Destination);
    }
    return lines;
}

} // namespace

class ViewMappingTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the slot of the same name plus _data: it runs the data slot first,
    // then calls the test once for each row. Renaming one without the other breaks the pair.
    void OverlappingFoldersAreRefused_data();
    void OverlappingFoldersAreRefused();
    void MappingsFollowTheTreeAndEachSource();
    void EitherFolderAloneGeneratesItsPart();
    void MergeKeepsEveryExistingMapping();
};

void ViewMappingTests::OverlappingFoldersAreRefused_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("overlap");
    QTest::newRow("equal") << "$/T/main"
                           << "$/T/main" << true;
    // The check must ignore case, as the two spellings name one folder.
    QTest::newRow("equal in another case") << "$/T/Main"
                                           << "$/t/MAIN" << true;
    QTest::newRow("below") << "$/T/main"
                           << "$/T/main/views" << true;
    QTest::newRow("root with separator") << "$/T/main/"
                                         << "$/T/MAIN/views" << true;
    // A bare string prefix test would call this an overlap, since "$/T/mainline" starts with
    // "$/T/main". The match has to end at a separator.
    QTest::newRow("sibling sharing a prefix") << "$/T/main"
                                              << "$/T/mainline" << false;
    QTest::newRow("beside") << "$/T/main"
                            << "$/T/views" << false;
    // The check runs one way: a parent folder at or below the root folder overlaps, a root folder
    // below the parent folder does not.
    QTest::newRow("above") << "$/T/main/x"
                           << "$/T/main" << false;
    // An empty root folder must not count as a prefix of every path.
    QTest::newRow("no root folder") << ""
                                    << "$/T/main" << false;
}

void ViewMappingTests::OverlappingFoldersAreRefused() {
    QFETCH(QString, root);
    QFETCH(QString, parent);
    QFETCH(bool, overlap);
    // The root folder comes first in the pair; swapping the two would turn the results of "below"
    // and "above" around.
    QCOMPARE(setwright::ViewFoldersOverlap({root.toStdString(), parent.toStdString()}), overlap);
}

void ViewMappingTests::MappingsFollowTheTreeAndEachSource() {
    // Each entry starts with the view's id, its name and the id of its parent, so Proj is the
    // root, Rel and Dev hang below it and Fix hangs below Rel.
    const auto tree = setwright::BuildViewTree({{1, "Proj", std::nullopt, true, 1},
                                                {2, "Rel", 1, false, 1},
                                                {3, "Dev", 1, false, 2},
                                                {4, "Fix", 2, false, 1}});
    // The root folder was renamed once: the root view has two sources.
    const std::map<std::string, std::vector<std::string>> sources = {
        {"Proj", {"\\Proj", "\\Old"}}, {"Rel", {"\\Proj"}}, {"Dev", {"\\Proj"}}, {"Fix", {}}};
    // The callback looks sources up with at(), so a request for a view name outside the map throws
    // and fails the test instead of passing as a view without sources.
    const auto generated = setwright::GenerateViewMappings(
        {"$/T/main", "$/T/views"}, *tree, [&](const std::string& view) { return sources.at(view); });
    QVERIFY(generated.SeveralNames);
    // Both sources of the root view go to the root folder itself, while a view below it gets the
    // parent folder plus its own name. Fix has no source and therefore no mapping. Dev is expected
    // before Rel although Rel is listed first in the tree.
    QCOMPARE(Lines(generated.Mappings),
             (QStringList{"Proj:\\Proj -> $/T/main", "Proj:\\Old -> $/T/main", "Dev:\\Proj -> $/T/views/Dev",
                          "Rel:\\Proj -> $/T/views/Rel"}));
}

void ViewMappingTests::EitherFolderAloneGeneratesItsPart() {
    const auto tree = setwright::BuildViewTree({{1, "Proj", std::nullopt, true, 1}, {2, "Rel", 1, false, 1}});
    auto one = [](const std::string&) { return std::vector<std::string>{"\\Proj"}; };
    // An empty parent folder leaves out the views below the root; the call further down leaves out
    // the root view in the same way. With one source per view SeveralNames stays false.
    const auto rootOnly = setwright::GenerateViewMappings({"$/T/main", ""}, *tree, one);
    QCOMPARE(Lines(rootOnly.Mappings), QStringList{"Proj:\\Proj -> $/T/main"});
    QVERIFY(!rootOnly.SeveralNames);
    // A parent folder already ending in the separator gets no second one.
    const auto viewsOnly = setwright::GenerateViewMappings({"", "$/T/views/"}, *tree, one);
    QCOMPARE(Lines(viewsOnly.Mappings), QStringList{"Rel:\\Proj -> $/T/views/Rel"});
}

void ViewMappingTests::MergeKeepsEveryExistingMapping() {
    // An existing mapping of a view and source keeps its own target; two existing mappings of one
    // pair both stay (the save's checks name them), nothing of the user's is dropped.
    const std::vector<FolderMapping> existing = {Mapping("Rel", "\\Proj", "$/T/mine"),
                                                 Mapping("Proj", "\\Proj\\doc", "$/T/docs"),
                                                 Mapping("Proj", "\\Proj\\doc", "$/T/docs2")};
    const std::vector<FolderMapping> generated = {Mapping("Proj", "\\Proj", "$/T/main"),
                                                  Mapping("Rel", "\\Proj", "$/T/views/Rel"),
                                                  Mapping("Dev", "\\Proj", "$/T/views/Dev")};
    // Three existing and three generated mappings give five lines, because the generated one for
    // Rel and \Proj gives way to the existing target $/T/mine. The result is ordered by branch and
    // then source, not existing mappings first.
    QCOMPARE(
        Lines(setwright::MergeViewMappings(existing, generated)),
        (QStringList{"Dev:\\Proj -> $/T/views/Dev", "Proj:\\Proj -> $/T/main", "Proj:\\Proj\\doc -> $/T/docs",
                     "Proj:\\Proj\\doc -> $/T/docs2", "Rel:\\Proj -> $/T/mine"}));
}

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(ViewMappingTests)
#include "ViewMappingTests.moc"
