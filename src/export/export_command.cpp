/*
 * Takes an export from its options to an exit status, telling the person what happened on the way.
 * runExport settles what must hold before anything is written, then chooses between one site and a
 * shelf of several. Both routes pass each issue through exportIssue, which turns exceptions into
 * statuses around exportMagazine, where the site is made and its outcome reported. Those statuses
 * steer the rest: whether an issue goes on the shelf, whether the site is indexed and what the
 * program returns.
 */
#include "export/export_command.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"
#include "core/files/magazine_files.h"
#include "core/files/magazine_folder.h"
#include "core/text/utf8.h"
#include "export/export_progress.h"
#include "export/issue_names.h"
#include "export/search_index.h"
#include "export/shelf_export.h"
#include "export/site_export.h"
#include "export/utf8_text.h"
#include "viewer/command_line.h"
#include "viewer/viewer.h"

namespace zelk {

namespace {

// Messages carry paths and names from outside, so the whole text is escaped here rather than by
// each caller. It is printed through %s, so a percent sign in a name is not read as a format.
void tell(std::FILE* stream, const std::string& message) {
    std::fprintf(stream, "zelkview: %s\n", safeForTerminal(message).c_str());
}

// What the export of one issue came to.
struct IssueResult {
    // An exit status, 0 for a complete export. When an exception ended the issue, the summary
    // beside it holds no results.
    int status = 0;
    ExportSummary summary;
};

// The export once the command line is known to name a magazine.
IssueResult exportMagazine(FileSystem& files, const std::string& magazine, OutputFolder& out,
                           const SiteOptions& options) {
    // As the viewer takes a MAGAZINE: a folder or an archive, or its one folder that holds the
    // catalogue, named byte for byte.
    const MagazineFolder folder = MagazineFolder::adopt(files, magazine);
    if (!folder.adopted()) {
        tell(stderr, magazineRefusal(magazine, folder));
        return {kUsageExitStatus, {}};
    }

    const ExportSummary summary = SiteExport(files, folder.directory(), out, options).run();
    // Progress and messages share the standard error, so the progress is ended before the first
    // message below.
    if (options.progress != nullptr) options.progress->finish();
    if (!summary.catalogue_found) {
        tell(stderr, magazine + ": no " + std::string(kCatalogueFileName) + " there");
        return {kUsageExitStatus, summary};
    }
    // On a shelf, each line names its issue.
    const std::string issue = options.on_shelf ? out.name() + ": " : "";
    for (const std::string& failure : summary.failures) tell(stderr, issue + failure);
    for (const std::string& left_out : summary.left_out) tell(stderr, issue + left_out);
    std::string made = out.name() + ": " +
                       counted(static_cast<std::size_t>(summary.articles), "article") + ", " +
                       counted(static_cast<std::size_t>(summary.pages), "page");
    // Tested before the failures, so an issue that has both returns the size limit's status; its
    // failures have already been listed one by one above.
    if (summary.size_limit_reached) {
        tell(stderr, made + "; stopped at the size limit of " + std::to_string(options.most_bytes) +
                         " bytes (--max-size), the contents end where it stopped");
        return {kExportTooLargeStatus, summary};
    }
    // Only a complete export reports on the standard output; every other outcome goes to the
    // standard error and has a status of its own.
    if (summary.failures.empty() && summary.left_out.empty()) {
        tell(stdout, made);
        return {0, summary};
    }
    if (!summary.failures.empty()) {
        made += "; " + counted(summary.failures.size(), "error stop") +
                " of the viewer, each on the page where it happens";
    }
    if (!summary.left_out.empty()) {
        made += "; " + counted(summary.left_out.size(), "article") +
                " outside the magazine, not exported";
    }
    tell(stderr, made);
    return {kExportFailuresStatus, summary};
}

// One issue, whatever ends it: a stop met outside the viewer's runs ends the issue as it ends
// the viewer, and a folder that cannot be written ends it too.
IssueResult exportIssue(FileSystem& files, const std::string& magazine, OutputFolder& out,
                        const SiteOptions& options) {
    ExportProgress* progress = options.progress;
    // An exception skips the finish call in exportMagazine, so each handler makes it before it
    // writes. std::bad_alloc is itself a std::exception, so its handler must stay ahead of the
    // general one.
    try {
        return exportMagazine(files, magazine, out, options);
    } catch (const FatalError& stop) {
        if (progress != nullptr) progress->finish();
        return {Viewer::reportOutsideRun(stderr, stop.errorNumber(), stop.location()), {}};
    } catch (const std::bad_alloc&) {
        if (progress != nullptr) progress->finish();
        return {Viewer::reportOutsideRun(stderr, error::kOutOfStringSpace, location::kUnknown), {}};
    } catch (const ExportRefused& refused) {
        if (progress != nullptr) progress->finish();
        tell(stderr, refused.what());
        return {kExportNotWrittenStatus, {}};
    } catch (const std::exception& failure) {
        if (progress != nullptr) progress->finish();
        tell(stderr, std::string(failure.what()) + "; the export was not finished");
        return {kExportNotWrittenStatus, {}};
    }
}

// Pagefind over the site once it is written; a site written with failures is indexed as it
// stands, one that could not be written is not.
int indexSite(SearchIndex& search, const std::string& refused, const std::string& site,
              int status) {
    const bool searchable = status == 0 || status == kExportFailuresStatus ||
                            status == kExportTooLargeStatus || status == kExportIssuesFailedStatus;
    if (!searchable) return status;
    // A reason already found while the site was written stands in for the build's own failure, and
    // the build is then not tried.
    std::string failed = refused;
    if (failed.empty()) failed = search.build(site);
    if (failed.empty()) return status;
    tell(stderr, failed);
    // A failed search replaces only success or the status for failures. After a size limit or
    // failed issues the message is still shown, but the status stays the earlier one.
    return status == 0 || status == kExportFailuresStatus ? kExportSearchFailedStatus : status;
}

int exportOne(FileSystem& files, const std::string& magazine, OutputFolder& out,
              const ExportOptions& options, SearchIndex* search) {
    // The site options below hold a pointer to this object, so it must live until exportIssue
    // returns.
    ExportProgress progress(stderr, options.progress);
    // One issue needs no filter by issue: its site is the same whatever its folder is called.
    const SiteOptions site{.most_bytes = options.most_bytes,
                           .progress = &progress,
                           .issue = {},
                           .on_shelf = false,
                           .search_box = search != nullptr,
                           .search_index = search != nullptr};
    const IssueResult issue = exportIssue(files, magazine, out, site);
    if (search == nullptr) return issue.status;
    return indexSite(*search, issue.summary.search_refused, out.name(), issue.status);
}

// The issues in the order given, each what the bytes of the ones before it left; after the
// one that reaches the limit, the others are left out.
int exportShelf(FileSystem& files, const std::vector<std::string>& magazines, OutputFolder& out,
                const ExportOptions& options, SearchIndex* search) {
    ShelfExport shelf(out);
    // A shelf that cannot be begun ends the export before any issue is tried.
    try {
        shelf.begin();
    } catch (const ExportRefused& refused) {
        tell(stderr, refused.what());
        return kExportNotWrittenStatus;
    } catch (const std::exception& failure) {
        tell(stderr, std::string(failure.what()) + "; the export was not finished");
        return kExportNotWrittenStatus;
    }
    IssueNames names;
    ExportProgress progress(stderr, options.progress);
    std::uint64_t bytes = 0;
    std::size_t failed = 0;
    std::size_t left_out = 0;
    bool failures = false;
    std::size_t articles = 0;
    std::size_t pages = 0;
    for (std::size_t i = 0; i < magazines.size(); ++i) {
        const std::string& magazine = magazines[i];
        // Done for every magazine, before the size check, so the calls to add are the same
        // whichever issues fail or are left out.
        const std::string name = names.add(magazine);
        const std::string which = "issue " + std::to_string(i + 1) + " (" + magazine + ")";
        // Goes on to the next magazine rather than leaving the loop, so that each issue left out
        // is named and counted.
        if (bytes >= options.most_bytes) {
            tell(stderr, which + ": not exported, the export reached its size limit");
            ++left_out;
            continue;
        }
        IssueResult issue;
        // exportIssue already turns standard exceptions into statuses; this handler is there for
        // the steps around it, such as making the issue's folder. One issue that fails here does
        // not stop the others.
        try {
            std::unique_ptr<OutputFolder> folder = shelf.issueFolder(name);
            progress.startIssue(static_cast<int>(i + 1), static_cast<int>(magazines.size()));
            // The check above keeps bytes below the limit, so the difference is at least 1: with a
            // limit of 1000 and 700 written, this issue may use 300. Its pages get the search box
            // but no index of their own, since indexSite runs once over the whole shelf at the
            // end.
            const SiteOptions site{.most_bytes = options.most_bytes - bytes,
                                   .progress = &progress,
                                   .issue = IssueNames::shownName(magazine),
                                   .on_shelf = true,
                                   .search_box = search != nullptr,
                                   .search_index = false};
            issue = exportIssue(files, magazine, *folder, site);
        } catch (const std::exception& failure) {
            tell(stderr, failure.what());
            issue.status = kExportNotWrittenStatus;
        }
        // With these three statuses a site exists that can be listed, even if it is incomplete.
        // Any other status keeps the issue out of the shelf and the totals.
        const bool written = issue.status == 0 || issue.status == kExportFailuresStatus ||
                             issue.status == kExportTooLargeStatus;
        if (!written) {
            tell(stderr, which + ": not on the shelf");
            ++failed;
            continue;
        }
        failures = failures || issue.status == kExportFailuresStatus;
        bytes += issue.summary.bytes_written;
        // An issue can stop short of the limit because its next piece would not fit. With a limit
        // of 1000 and 980 written in all, the sum alone would let another issue start, so it is
        // raised to 1000 and the rest are left out.
        if (issue.status == kExportTooLargeStatus) bytes = options.most_bytes;
        articles += static_cast<std::size_t>(issue.summary.articles);
        pages += static_cast<std::size_t>(issue.summary.pages);
        shelf.add({name, IssueNames::shownName(magazine), issue.summary.articles});
    }

    std::string refused;
    try {
        // Called after the last issue has been added. The text it returns is passed to indexSite
        // as the reason not to build an index.
        refused = shelf.finish(search != nullptr);
    } catch (const std::exception& failure) {
        tell(stderr, std::string(failure.what()) + "; the shelf was not finished");
        return kExportNotWrittenStatus;
    }
    std::string made = out.name() + ": a shelf of " + counted(shelf.issues().size(), "issue") +
                       ", " + counted(articles, "article") + ", " + counted(pages, "page");
    // The later tests override the earlier ones: failed issues outrank issues left out, which
    // outrank failures inside an issue. The message still mentions both counts when one issue
    // failed and another was left out.
    int status = failures ? kExportFailuresStatus : 0;
    if (left_out != 0) {
        made += "; stopped at the size limit of " + std::to_string(options.most_bytes) +
                " bytes (--max-size), " + counted(left_out, "issue") + " left out";
        status = kExportTooLargeStatus;
    }
    if (failed != 0) {
        made += "; " + counted(failed, "issue") + " not exported";
        status = kExportIssuesFailedStatus;
    }
    tell(status == 0 ? stdout : stderr, made);
    if (search == nullptr) return status;
    return indexSite(*search, refused, out.name(), status);
}

}  // namespace

int runExport(FileSystem& files, const std::vector<std::string>& magazines, OutputFolder& out,
              const ExportOptions& options) {
    if (magazines.empty()) {
        tell(stderr, "--export needs the MAGAZINE to export");
        std::fputs("Try 'zelkview --help'.\n", stderr);
        return kUsageExitStatus;
    }
    // Asked before anything is written: an export that cannot be searched is not what was
    // asked for.
    std::optional<SearchIndex> search;
    // A search program that is not found ends the run here, with the output folder still
    // untouched.
    if (options.search != nullptr) {
        search.emplace(*options.search, options.pagefind);
        if (!search->find()) {
            tell(stderr, std::string(SearchIndex::kMissing));
            return kExportNoSearchStatus;
        }
    }
    // Points into the optional above, which lives until this function returns; null means that no
    // search was asked for.
    SearchIndex* index = search ? &*search : nullptr;
    // A single magazine becomes a plain site, not a shelf of one.
    if (magazines.size() == 1) return exportOne(files, magazines.front(), out, options, index);
    return exportShelf(files, magazines, out, options, index);
}

// Wraps the one magazine in a list. Without a magazine the list is empty, and the other overload
// answers with the usage message.
int runExport(FileSystem& files, const std::optional<std::string>& magazine, OutputFolder& out,
              const ExportOptions& options) {
    std::vector<std::string> magazines;
    if (magazine) magazines.push_back(*magazine);
    return runExport(files, magazines, out, options);
}

}  // namespace zelk
