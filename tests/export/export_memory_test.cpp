// The real program exporting while memory runs out: an article that goes through an archive
// too large for the address space left gets the page of the viewer's error 14, and the export
// goes on; memory that runs out outside the viewer's runs ends the export with the report line
// and 14. Never a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "export/export_command.h"
#include "export/site_export.h"
#include "export_fixture.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/raw_zip.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

#if !defined(__SANITIZE_ADDRESS__)

TEST(ExportMemory, AnArticleWhoseArchiveDoesNotFitGetsThePageOfError14) {
    constexpr int kMembers = 60000;
    constexpr int kOutOfMemoryStatus = 14;
    constexpr std::uint64_t kStep = 512 * 1024;
    testing::TempFolder scratch;
    scratch.writeFile("MAG/VIEW.DAT",
                      testing::catalogue({"A.TXT       First", "BIG.ZIP\\M1 Through an archive",
                                          "C.TXT       Third"}));
    scratch.writeFile("MAG/A.TXT", testing::dosText({"first"}));
    scratch.writeFile("MAG/C.TXT", testing::dosText({"third"}));
    testing::RawZip big;
    for (int member = 1; member <= kMembers; ++member) big.add("M" + std::to_string(member), "x");
    ASSERT_TRUE(big.write(scratch / "MAG/BIG.ZIP"));

    testing::ProgramRun run;
    run.environment = testing::headlessEnvironment();
    const auto exportUnder = [&](std::uint64_t limit) {
        fs::remove_all(scratch / "site");
        run.argv = {testing::viewerProgram(), "--export", scratch / "site", scratch / "MAG"};
        run.address_space_bytes = limit;
        return testing::runProgram(run);
    };
    // The least limit, in steps, at which the whole export is written.
    std::uint64_t too_small = 0;
    std::uint64_t enough = std::uint64_t{1} << 30;
    ASSERT_EQ(exportUnder(enough).status, 0);
    while (enough - too_small > kStep) {
        const std::uint64_t limit = (too_small + enough) / 2;
        (exportUnder(limit).status == 0 ? enough : too_small) = limit;
    }
    const fs::path site = scratch / "site";
    int report_pages = 0;
    constexpr int kLimitsBelow = 12;
    for (int below = 1; below <= kLimitsBelow; ++below) {
        const std::uint64_t limit = enough - static_cast<std::uint64_t>(below) * kStep;
        SCOPED_TRACE(::testing::Message() << limit / 1024 << " KiB");
        const testing::ProgramEnd end = exportUnder(limit);
        ASSERT_TRUE(end.status.has_value());
        if (*end.status == kOutOfMemoryStatus) {
            EXPECT_EQ(end.standard_error.substr(end.standard_error.rfind("\nError")),
                      "\nError 14\n");
            continue;
        }
        ASSERT_EQ(*end.status, kExportFailuresStatus) << end.standard_error;
        const std::string page = testing::fileBytes(site / SiteExport::pageFile(2, 1));
        EXPECT_NE(page.find(">Error 14<"), std::string::npos) << page;
        EXPECT_TRUE(fs::exists(site / SiteExport::pageFile(3, 1)));
        ++report_pages;
    }
    EXPECT_GT(report_pages, 0) << "memory ran out only where the viewer does not run";
}

#endif

}  // namespace
}  // namespace zelk
