#pragma once

#include "platform/starteam/detail/Session.h"

#include <memory>
#include <string>

namespace vantrel::starteam::detail {

DateTime ToTime(Millis millis);
DateTime ToTime(const std::optional<Millis>& millis); // NoTime when absent
Millis ToMillis(const DateTime& time);

std::shared_ptr<ItemData> MakeData(const std::shared_ptr<ViewContext>& view, const SnapshotEntry& entry,
                                   bool disembodied = false);
// The view's item of that id as the context shows it, or null.
std::shared_ptr<ItemData> FindInView(const std::shared_ptr<ViewContext>& view, Model& model, int itemId);
// Any item of the store as it was at `time` (a folder a history revision lay in), or null.
std::shared_ptr<ItemData> ItemAtTime(const std::shared_ptr<ViewContext>& view, Model& model, int itemId,
                                     Millis time);
// "Root\sub\" of a folder.
std::string Hierarchy(Model& model, const ItemData& folder);
// "VIEW:Root\sub\name" for messages.
std::string Describe(Model& model, const ItemData& item);

} // namespace vantrel::starteam::detail
