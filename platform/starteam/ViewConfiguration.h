#pragma once

#include "platform/starteam/Types.h"

#include <string>

namespace vantrel::starteam {

// Which state of a view to show: floating (now), at a time, at a label, or at a promotion state
// (a named state pointing at a label). A view's BaseConfiguration says from where it started.
class ViewConfiguration {
public:
    ViewConfiguration() = default; // floating
    static ViewConfiguration CreateFromTime(const DateTime& time);
    static ViewConfiguration CreateFromLabel(int labelId);
    static ViewConfiguration CreatePromotionState(std::string name, int labelId);

    bool IsFloating() const { return m_kind == Kind::Floating; }
    bool IsTimeBased() const { return m_kind == Kind::Time; }
    bool IsLabelBased() const { return m_kind == Kind::Label; }
    bool IsPromotionStateBased() const { return m_kind == Kind::PromotionState; }
    DateTime Time() const { return m_time; }
    int LabelID() const { return m_labelId; }
    const std::string& PromotionStateName() const { return m_state; }
    std::string ToString() const;

private:
    enum class Kind { Floating, Time, Label, PromotionState } m_kind = Kind::Floating;
    DateTime m_time = NoTime();
    int m_labelId = -1;
    std::string m_state;
};

} // namespace vantrel::starteam
