#include "platform/starteam/Label.h"

#include "platform/starteam/detail/Handles.h"

#include <set>

namespace vantrel::starteam {

using namespace detail;

Label::Label(std::shared_ptr<Session> session, std::shared_ptr<const LabelRow> row)
    : m_session(std::move(session)), m_row(std::move(row)), m_id(m_row->Id) {}

std::string Label::Name() const {
    m_session->Require("Label.Name");
    return m_row->Name;
}

std::string Label::Description() const {
    m_session->Require("Label.Description");
    return m_row->Description;
}

DateTime Label::Time() const {
    m_session->Require("Label.Time");
    return ToTime(m_row->Time);
}

DateTime Label::RevisionTime() const {
    m_session->Require("Label.RevisionTime");
    return ToTime(m_row->RevisionTime);
}

bool Label::IsDeleted() const {
    m_session->Require("Label.IsDeleted");
    return m_row->Deleted;
}

bool Label::IsViewLabel() const {
    m_session->Require("Label.IsViewLabel");
    return m_row->Kind == LabelKind::View;
}

bool Label::IsRevisionLabel() const {
    m_session->Require("Label.IsRevisionLabel");
    return m_row->Kind == LabelKind::Revision;
}

bool Label::IsBuildLabel() const {
    m_session->Require("Label.IsBuildLabel");
    return m_row->Build;
}

bool Label::IsLocked() const {
    m_session->Require("Label.IsLocked");
    return m_row->Locked;
}

bool Label::IsModified() const {
    m_session->Require("Label.IsModified");
    return m_row->Modified;
}

int Label::OwningViewID() const {
    m_session->Require("Label.OwningViewID");
    return m_row->ViewId;
}

std::vector<int> Label::GetLabeledItemIDs(const std::vector<int>& itemIds) const {
    auto& model = m_session->Require("GetLabeledItemIDs", "label " + std::to_string(m_id));
    m_session->MaybeFail("labels", 0);
    auto attached = model.Db().LabelItems(m_id);
    std::vector<int> result;
    for (int id : itemIds)
        if (attached.count(id))
            result.push_back(id);
    return result;
}

} // namespace vantrel::starteam
