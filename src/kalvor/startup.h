#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

class TPrevForm;

namespace prospects {
class TFInteressent;
}

namespace app {
class Tfmain;
}
namespace data {
class TData;
class TDataF;
} // namespace data

// The objects of one run of kalvor, alive until the program ends.
struct KalvorRun
{
    KalvorRun();
    ~KalvorRun();
    KalvorRun(const KalvorRun &) = delete;
    KalvorRun &operator=(const KalvorRun &) = delete;

    // Named after their forms, in the order of their creation; each may use those before it.
    std::unique_ptr<data::TData> Data;
    std::unique_ptr<data::TDataF> DataF;
    std::unique_ptr<app::Tfmain> fmain;
    // A document window inside the main window, which destroys it.
    QPointer<prospects::TFInteressent> FInteressent;
    // Frees itself when the user closes it; what is left of it goes with the run.
    QPointer<TPrevForm> PrevForm;
};

// Sets up the application object: title, German translations, font substitutes, style.
void prepareApplication();

// The data modules as start-up makes them: a failed open is shown in the general error box and
// the module is returned all the same; a missing database path is shown, then stops the start-up
// (platform::Halt).
std::unique_ptr<data::TData> createData();
std::unique_ptr<data::TDataF> createDataF(data::TData &data);

// The start-up sequence up to the message loop: splash, data modules, main window (with the
// login), document windows. Returns 0, or the non-zero exit status of a stop on the way.
int startKalvor(KalvorRun &run, const QStringList &arguments);
