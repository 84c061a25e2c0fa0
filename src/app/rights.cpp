/*
 * Answers a rights question from the installed override if there is one, otherwise from the main
 * window; while no main window exists, the answer is yes.
 */
#include "app/rights.h"

#include "app/fmain.h"

namespace app {

namespace {
std::function<bool(int)> &overrideAnswer()
{
    static std::function<bool(int)> answer;
    return answer;
}
} // namespace

bool checkRight(int right)
{
    if (overrideAnswer())
        return overrideAnswer()(right);
    if (Tfmain *fmain = Tfmain::instance())
        return fmain->CheckRight(right);
    return true;
}

void setRightsOverride(std::function<bool(int)> answer)
{
    overrideAnswer() = std::move(answer);
}

} // namespace app
