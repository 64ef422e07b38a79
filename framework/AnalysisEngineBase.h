#pragma once

namespace vantrel::framework {

// What a session runs on its analysis thread: one converter's reading of the source history
// into change groups. Run returns when the history is analysed; an abort or a failure leaves it
// with an exception.
class AnalysisEngineBase {
public:
    virtual ~AnalysisEngineBase() = default;
    virtual void Run() = 0;
};

} // namespace vantrel::framework
