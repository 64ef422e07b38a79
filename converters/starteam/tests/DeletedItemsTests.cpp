// Deleted-item discovery over a fixture store: each mode finds the deleted items (or none), a
// recycle bin that cannot be read turns to probing, the scan file carries what a run learned to
// the next, ids are probed or passed over as their states say, and no item gets two deletes.

#include "converters/starteam/DeletedItemScanFile.h"
#include "converters/starteam/tests/StarTeamProviderRig.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::converters::starteam {
namespace {

using framework::CommonChangeKind;
using testing::ProviderRig;
using Mode = StarTeamAnalysisProvider::DeletedItemDiscoveryModeType;

const std::vector<toolkit::VersionControlMapping> Mapped = {
    {"Proj:\\Proj\\src", "$/T/main", false}, {"Proj:\\Proj\\outer\\inner", "$/T/inner", false}};

std::string Fixture() {
    return core::ReadFile(testing::FixturePath("deletes-and-labels.st"));
}

// The deleted paths of the analysed history, in order.
std::string Deletes(StarTeamAnalysisProvider& provider) {
    std::string text;
    for (const auto& changeset : provider.Changesets())
        for (const auto& item : changeset->ReadOnlyFiles())
            if (item->HasChangeKind(CommonChangeKind::Delete))
                text += item->Name() + " ";
    return text;
}

void Prepare(StarTeamAnalysisProvider& provider, Mode mode) {
    provider.LabelDiscoveryMode = StarTeamAnalysisProvider::LabelDiscoveryModeType::None;
    provider.DeletedItemDiscoveryMode = mode;
}

TEST(DeletedItemDiscovery, EachModeFindsTheDeletedItemsAndAnUnreadableRecycleBinTurnsToProbing) {
    const std::string found = "\\Proj\\src\\gone.txt \\Proj\\src\\sub \\Proj\\outer\\inner ";
    struct Row {
        const char* What;
        Mode Discovery;
        std::string Extra;
        std::string Deletes;
        bool ScanFile;
    };
    const Row rows[] = {
        {"the recycle bin", Mode::RecycleBin, "", found, false},
        {"a recycle bin that cannot be read: probing with the scan file", Mode::RecycleBin,
         "fail recycle-bin\n", found, true},
        {"probing", Mode::Scan, "", found, false},
        {"probing with the scan file", Mode::PersistentScan, "", found, true},
        {"none", Mode::None, "", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        ProviderRig rig(Fixture() + row.Extra, Mapped, {{"DisableConsolidation", "true"}});
        Prepare(*rig.provider, row.Discovery);
        ASSERT_TRUE(rig.provider->Analyze());
        // Files deleted with their mapped folder go with the folder's delete.
        EXPECT_EQ(Deletes(*rig.provider), row.Deletes);
        const std::string scanFile = DeletedItemScanFile::PathFor(
            rig.store.Folder(), testing::StarTeamTestStore::Address, testing::StarTeamTestStore::Port);
        EXPECT_EQ(std::filesystem::exists(scanFile), row.ScanFile);
        if (row.Discovery != Mode::None) {
            // The unmapped deleted file was read, and given no delete.
            EXPECT_TRUE(rig.provider->ProcessedFiles().contains(8));
            EXPECT_TRUE(rig.provider->ScanStates().at(8).Complete());
        }
    }
}

TEST(DeletedItemDiscovery, AFolderFoundDeletedTwiceGetsOneDelete) {
    // The file's location record names the folder after it was deleted: the file's history reads
    // it among the deleted items, then the recycle bin finds it again.
    const std::string script =
        Fixture() + "mkdir Proj:src/tmp\nadd Proj:src/tmp/f.txt \"f\"\nmove Proj:src/tmp/f.txt Proj:src\n"
                    "delete Proj:src/tmp\n";
    for (Mode mode : {Mode::RecycleBin, Mode::Scan}) {
        ProviderRig rig(script, Mapped, {{"DisableConsolidation", "true"}});
        Prepare(*rig.provider, mode);
        ASSERT_TRUE(rig.provider->Analyze());
        const std::string deletes = Deletes(*rig.provider);
        EXPECT_EQ(deletes.find("\\Proj\\src\\tmp "), deletes.rfind("\\Proj\\src\\tmp ")) << deletes;
        EXPECT_NE(deletes.find("\\Proj\\src\\tmp "), std::string::npos) << deletes;
    }
}

TEST(DeletedItemDiscovery, AChildViewsDeleteInsideTheParentsProbedRangeIsFound) {
    auto mapped = Mapped;
    mapped.push_back({"Dev:\\Proj\\src", "$/T/dev", false});
    ProviderRig rig(Fixture(), mapped, {{"DisableConsolidation", "true"}});
    Prepare(*rig.provider, Mode::Scan);
    ASSERT_TRUE(rig.provider->Analyze());
    bool found = false;
    for (const auto& changeset : rig.provider->Changesets())
        for (const auto& item : changeset->ReadOnlyFiles())
            found = found || (item->Branch() == "Dev" && item->Name() == "\\Proj\\src\\dev.txt" &&
                              item->ChangeKind() == CommonChangeKind::Delete);
    EXPECT_TRUE(found) << Deletes(*rig.provider);
}

TEST(DeletedItemDiscovery, TheStatesOfAnIdSayWhetherItIsProbed) {
    ProviderRig rig("user ann \"Ann\" password=ann-pw\nproject Proj\nview Five parent=Proj\n", Mapped);
    auto& provider = *rig.provider;
    const int five = 2;
    const int six = 3;
    // Seen alive by this run's walk of view 5.
    provider.NoteItemSeen(provider.GetView(five), 10);
    // Found deleted in view 5.
    provider.RecordScanState(five, five, 11, true);
    // What an earlier run's scan file says: seen alive then, deleted everywhere, nothing here.
    provider.ScanStates().emplace(12, ViewScanState(five, false));
    provider.ScanStates().emplace(13, ViewScanState(ViewScanState::AllViews, true));
    provider.ScanStates().emplace(14, ViewScanState(ViewScanState::NoViews, false));
    // An external list naming 20 as not deleted and 22 as deleted in view 5.
    const std::string list = rig.store.Folder() + "/deleted.csv";
    core::WriteFileAtomically(list, "5,20,-1\n2,22,1\n");
    provider.ReadExternalScanFile(list);
    struct Row {
        std::int32_t Id;
        bool InFive;
        bool InSix;
    };
    const Row rows[] = {
        {10, false, false}, // seen alive: in no view
        {11, true, false},  // found deleted in 5: probed again there only
        {12, true, true},   // seen alive by an earlier run only: it may have gone since
        {13, true, true},   // deleted in every view
        {14, false, false}, // nothing to look for
        {20, false, false}, // listed as live
        {21, false, false}, // between two listed ids
        {22, true, false},  // listed as deleted in 5
        {30, true, true},   // unknown
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Id);
        EXPECT_EQ(provider.ShouldProbe(five, row.Id), row.InFive);
        EXPECT_EQ(provider.ShouldProbe(six, row.Id), row.InSix);
    }
}

TEST(DeletedItemDiscovery, TheScanFileCarriesARunsStatesToTheNextAndADamagedOneIsOnlyAWarning) {
    ProviderRig rig(Fixture(), Mapped, {{"DisableConsolidation", "true"}});
    const std::string scanFile = DeletedItemScanFile::PathFor(
        rig.store.Folder(), testing::StarTeamTestStore::Address, testing::StarTeamTestStore::Port);
    Prepare(*rig.provider, Mode::PersistentScan);
    ASSERT_TRUE(rig.provider->Analyze());
    std::map<std::int32_t, ViewScanState> saved;
    ASSERT_TRUE(DeletedItemScanFile::Read(scanFile, saved));
    EXPECT_TRUE(saved.contains(6)) << "keep.txt, seen alive";
    EXPECT_TRUE(saved.at(7).Complete()) << "gone.txt, found deleted";

    // keep.txt is deleted after the first run: the next run finds it although the file saw it alive.
    rig.store.Apply("delete Proj:src/keep.txt\n");
    {
        testing::OpenProvider next(*rig.session.Provider(), "Proj", rig.session);
        Prepare(next, Mode::PersistentScan);
        ASSERT_TRUE(next.Analyze());
        EXPECT_NE(Deletes(next).find("\\Proj\\src\\keep.txt"), std::string::npos) << Deletes(next);
    }
    // A damaged file is read no further and probing starts from nothing.
    core::WriteFileAtomically(scanFile, "STHX garbage");
    testing::OpenProvider damaged(*rig.session.Provider(), "Proj", rig.session);
    Prepare(damaged, Mode::PersistentScan);
    ASSERT_TRUE(damaged.Analyze());
    EXPECT_NE(Deletes(damaged).find("\\Proj\\src\\gone.txt"), std::string::npos);
    EXPECT_TRUE(DeletedItemScanFile::Read(scanFile, saved)) << "written anew";
}

} // namespace
} // namespace vantrel::converters::starteam
