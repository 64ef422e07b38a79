/*
 * Numbers documents by address from one mutex-guarded table, so a reused document object can be
 * told apart after Renew.
 */
#include "configuration/common/DocumentIdentity.h"

#include <map>
#include <mutex>

namespace vantrel::configuration {

namespace {

// Next only grows, so a number is not handed out twice.
struct Identities {
    std::mutex Lock;
    std::map<const void*, std::uint64_t> Current;
    std::uint64_t Next = 1;
};

Identities& Table() {
    static Identities table;
    return table;
}

} // namespace

// First use assigns a number, later calls repeat it: documents A and B get 1 and 2, and Renew(A)
// makes A 3.
std::uint64_t DocumentIdentity::Of(const pugi::xml_document& document) {
    Identities& table = Table();
    std::lock_guard guard(table.Lock);
    auto [it, added] = table.Current.try_emplace(&document, 0);
    if (added) {
        it->second = table.Next++;
    }
    return it->second;
}

void DocumentIdentity::Renew(const pugi::xml_document& document) {
    Identities& table = Table();
    std::lock_guard guard(table.Lock);
    table.Current[&document] = table.Next++;
}

} // namespace vantrel::configuration
