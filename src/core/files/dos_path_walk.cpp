/*
 * Walks names through a FolderTree, carrying the current folder along as a text that only the tree
 * reads. A name for opening or searching first passes start(), which takes off the exact prefix or
 * chooses the root or current folder, and then each component but "." and ".." is looked up by
 * pick(). Opening goes on with the given text when nothing matches, while a search gives up. The
 * two functions that take host paths skip start() and hand the path to the tree unchanged. Only
 * the prefix and its upper-case copy last between calls.
 */
#include "core/files/dos_path_walk.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/files/magazine_files.h"

namespace zelk {

namespace {

// In a host path only this character separates; a backslash there is an ordinary byte of a name.
constexpr char kHostSeparator = '/';

bool hasNul(std::string_view name) {
    return name.find('\0') != std::string_view::npos;
}

}  // namespace

void DosPathWalk::setExactPrefix(std::string prefix) {
    // The copy has to be made before the next line moves the text away.
    upper_case_prefix_ = dos_name::upperCaseAtoZ(prefix);
    prefix_ = std::move(prefix);
}

std::size_t DosPathWalk::exactPrefixLength(std::string_view name) const {
    if (prefix_.empty()) return 0;
    for (const std::string* form : {&prefix_, &upper_case_prefix_}) {
        if (!name.starts_with(*form)) continue;
        const std::string_view rest = name.substr(form->size());
        // The prefix must end where a component ends. With "/mnt/mag" set, "/mnt/mag/VIEW.DAT"
        // gives 8, but "/mnt/magic" gives 0 because "ic" follows. back() is allowed since an empty
        // prefix has returned already.
        if (rest.empty() || dos_name::isSeparator(rest.front()) ||
            dos_name::isSeparator(form->back())) {
            return form->size();
        }
    }
    return 0;
}

std::optional<DosPathWalk::Start> DosPathWalk::start(std::string_view name) {
    if (const std::size_t exact_length = exactPrefixLength(name); exact_length > 0) {
        const std::string_view rest = name.substr(exact_length);
        // The folder comes from the prefix as it was set even if the name began with the
        // upper-case copy, which may name nothing on a host that minds case. The separator that
        // opens the rest sets from_root, which is not consulted on this path.
        Start exact{tree_.hostFolder(prefix_), dos_name::splitPath(rest)};
        // The text alone names the host folder itself.
        if (rest.empty()) exact.path.names_folder = true;
        return exact;
    }
    // Tested after the prefix, so that a host path that happens to begin like a drive is still
    // accepted.
    if (dos_name::hasDriveName(name)) return std::nullopt;
    dos_name::DosPath path = dos_name::splitPath(name);
    std::string folder = path.from_root ? tree_.rootFolder() : tree_.currentFolder();
    return Start{std::move(folder), std::move(path)};
}

// Tries the component's forms in order and, for each, the exact name before the listing; a case
// variant of an earlier form therefore beats an exact match of a later one. A Listing keeps only
// entries that fit the first call's forms and name test, so it may be reused only for the same
// component and with the same answer to whether it is a mask.
std::optional<FolderEntry> DosPathWalk::pick(Listing& listing, std::string_view component,
                                             Wanted wanted) {
    const auto fits = [wanted](const FolderEntry& entry) {
        switch (wanted) {
            case Wanted::kFolder:
                return entry.kind == EntryKind::kFolder;
            case Wanted::kAnyEntry:
                return true;
            case Wanted::kVisibleFile:
                return entry.kind == EntryKind::kRegularFile && !dos_name::isHidden(entry);
        }
        return false;
    };
    // Wildcards mean something only to a search; anywhere else they are plain characters.
    const bool mask = wanted == Wanted::kVisibleFile && dos_name::hasWildcard(component);
    const auto names = [mask](std::string_view form, const FolderEntry& entry) {
        return mask ? dos_name::maskMatchesEntry(form, entry) : dos_name::namesEntry(form, entry);
    };
    const std::vector<std::string> forms = dos_name::candidates(component);
    for (const std::string& form : forms) {
        // The exact name needs no listing of the folder, and it is the preferred match.
        if (!mask) {
            if (const auto kind = tree_.kindOf(listing.folder, form)) {
                FolderEntry exact{form, std::nullopt, *kind};
                // An entry of the wrong kind does not end the search: with a file "MAG" and a
                // folder "mag", looking for the folder MAG goes on to the listing and finds "mag".
                if (fits(exact)) return exact;
            }
        }
        // An empty list still counts as listed, so a folder without matches is not read again for
        // the next form.
        if (!listing.named) {
            listing.named.emplace();
            tree_.forEachEntry(listing.folder, [&](FolderEntry entry) {
                const bool named_by_a_form =
                    std::any_of(forms.begin(), forms.end(),
                                [&](const std::string& any) { return names(any, entry); });
                if (named_by_a_form) listing.named->push_back(Named{std::move(entry)});
            });
            // Among case variants the first in byte order, so that the choice never depends
            // on the order in which the host lists a folder.
            std::sort(listing.named->begin(), listing.named->end(),
                      [](const Named& a, const Named& b) {
                          return a.entry.host_name < b.entry.host_name;
                      });
        }
        // Pointers into the list stay valid, because it no longer grows or moves once it is
        // sorted.
        const FolderEntry* first = nullptr;
        for (Named& named : *listing.named) {
            const FolderEntry& entry = named.entry;
            if (!names(form, entry)) continue;
            // A listing may call a file that is also a folder (an archive) a regular file;
            // the tree tells the truth of each one that could be taken, and of no other.
            if (!named.settled && wanted != Wanted::kAnyEntry &&
                entry.kind == EntryKind::kRegularFile) {
                // entry refers to this same object, so the fits() below sees the new kind. If the
                // tree finds no such name any more, the listed kind stays.
                named.entry.kind =
                    tree_.kindOf(listing.folder, entry.host_name).value_or(entry.kind);
                named.settled = true;
            }
            if (!fits(entry)) continue;
            // An exact match wins over earlier entries in byte order. An exact host name of the
            // right kind was normally returned above, so this mostly serves names equal in code
            // page 437.
            if (!mask && dos_name::isExactly(form, entry)) return entry;
            if (first == nullptr) first = &entry;
        }
        if (first != nullptr) return *first;
    }
    return std::nullopt;
}

std::optional<FolderEntry> DosPathWalk::pickOnTheWay(const std::string& folder,
                                                     std::string_view component) {
    // Both passes share the listing, so the folder is read at most once. Neither pass treats the
    // component as a mask, which is what makes the sharing valid.
    Listing listing{folder, std::nullopt};
    if (auto found = pick(listing, component, Wanted::kFolder)) return found;
    // A folder that is not one still resolves, so that the host reports a file on the way
    // rather than a missing folder.
    return pick(listing, component, Wanted::kAnyEntry);
}

std::optional<ResolvedName> DosPathWalk::resolve(std::string_view name) {
    std::optional<Start> begun = start(name);
    if (!begun) return std::nullopt;
    std::string folder = std::move(begun->folder);
    // This refers into begun, which must outlive the loop; only its folder has been moved out.
    const auto& components = begun->path.components;
    const bool names_folder = begun->path.names_folder;
    // A name such as "\" ends here. Past this line there is at least one component, which back()
    // relies on.
    if (components.empty()) return ResolvedName{std::move(folder), {}, names_folder};
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        const std::string& component = components[i];
        if (dos_name::isDotOrDotDot(component)) {
            folder = tree_.enter(folder, component);
            continue;
        }
        const auto found = pickOnTheWay(folder, component);
        // An unmatched component is entered as given. The tree then gives a folder that holds
        // nothing, and the later open fails in the host's way.
        folder = tree_.enter(folder, found ? found->host_name : component);
    }
    const std::string& last = components.back();
    if (dos_name::isDotOrDotDot(last)) return ResolvedName{std::move(folder), last, names_folder};
    std::optional<FolderEntry> found;
    if (names_folder) {
        found = pickOnTheWay(folder, last);
    } else {
        Listing listing{folder, std::nullopt};
        found = pick(listing, last, Wanted::kAnyEntry);
    }
    std::string host_name = found ? std::move(found->host_name) : last;
    return ResolvedName{std::move(folder), std::move(host_name), names_folder};
}

std::string DosPathWalk::findFirst(std::string_view mask) {
    if (hasNul(mask)) return {};
    std::optional<Start> begun = start(mask);
    // A mask that ends with a separator can only mean a folder, and a search returns files.
    if (!begun || begun->path.components.empty() || begun->path.names_folder) return {};
    std::string folder = std::move(begun->folder);
    const auto& components = begun->path.components;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        const std::string& component = components[i];
        if (dos_name::isDotOrDotDot(component)) {
            folder = tree_.enter(folder, component);
            continue;
        }
        Listing listing{folder, std::nullopt};
        // Only folders will do here, without the second pass that resolve() makes: a file on the
        // way means that nothing is found.
        const auto found = pick(listing, component, Wanted::kFolder);
        if (!found) return {};
        folder = tree_.enter(folder, found->host_name);
    }
    const std::string& last = components.back();
    if (dos_name::isDotOrDotDot(last)) return {};
    Listing listing{folder, std::nullopt};
    const auto found = pick(listing, last, Wanted::kVisibleFile);
    return found ? found->host_name : std::string();
}

bool DosPathWalk::holdsCatalogue(const std::string& folder) {
    Listing listing{folder, std::nullopt};
    // The same lookup as a search, so "view.dat" counts too, while a folder of that name does not.
    return pick(listing, kCatalogueFileName, Wanted::kVisibleFile).has_value();
}

std::optional<std::string> DosPathWalk::findMagazine(std::string_view host_path) {
    if (hasNul(host_path)) return std::nullopt;
    const std::string folder = tree_.hostFolder(host_path);
    // The empty path is the current folder, which needs no separator to be a prefix.
    std::string magazine(host_path);
    if (!magazine.empty() && magazine.back() != kHostSeparator) magazine += kHostSeparator;
    if (holdsCatalogue(folder)) return magazine;
    // Names are gathered first and examined afterwards, so the tree is not asked to look into
    // folders while it is still handing out entries. An archive listed as a regular file is not
    // considered.
    std::vector<std::string> subfolders;
    tree_.forEachEntry(folder, [&subfolders](FolderEntry entry) {
        if (entry.kind == EntryKind::kFolder && !dos_name::isHidden(entry)) {
            subfolders.push_back(std::move(entry.host_name));
        }
    });
    std::optional<std::string> only_holder;
    for (const std::string& subfolder : subfolders) {
        if (!holdsCatalogue(tree_.enter(folder, subfolder))) continue;
        // A second holder makes the choice ambiguous, and neither is taken. With MAG as the only
        // holder, "/mnt/pack" gives "/mnt/pack/MAG/".
        if (only_holder) return std::nullopt;
        only_holder = magazine + subfolder + kHostSeparator;
    }
    return only_holder;
}

HostPathKind DosPathWalk::kindOfHostPath(std::string_view host_path) {
    // A C string would end at the NUL and name a shorter, different path.
    if (hasNul(host_path)) return {std::nullopt, noSuchEntryMessage()};
    // Separators at the end are dropped, but one character is kept so that "/" remains the root:
    // "/mnt/mag/" is asked as "mag" in "/mnt".
    std::string_view path = host_path;
    while (path.size() > 1 && path.back() == kHostSeparator) path.remove_suffix(1);
    // The current folder and the root are always there.
    if (path.empty() || path == std::string_view(&kHostSeparator, 1)) {
        return {EntryKind::kFolder, {}};
    }
    const std::size_t last = path.rfind(kHostSeparator);
    std::string holder;
    // For "/mag" the text before the separator is empty, which would mean the current folder, so
    // the root is written out. A bare "mag" does leave holder empty.
    if (last == 0) holder = std::string(1, kHostSeparator);
    if (last != std::string_view::npos && last > 0) holder = std::string(path.substr(0, last));
    const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    const std::string folder = tree_.hostFolder(holder);
    if (const std::optional<EntryKind> kind = tree_.kindOf(folder, name)) return {kind, {}};
    return {std::nullopt, tree_.whyMissing(folder, name)};
}

}  // namespace zelk
