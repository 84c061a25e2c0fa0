#pragma once

#include "platform/report/datasource.h"
#include "testsupport/pdfdialog.h"

#include <QPageLayout>
#include <QPrinter>
#include <memory>

namespace fixtures {

// Rows shaped like table Anzpreise (Nr, Beschreibung, Groesse, Laufzeit, Preis, Folge,
// Laufzeit2, Preis2): row i has Nr i, price i * 100 + 0.5, follow-up price 0.
inline std::unique_ptr<report::MemoryDataSource> anzpreise(int count = 0)
{
    auto data = std::make_unique<report::MemoryDataSource>(
        QStringList{QStringLiteral("Nr"), QStringLiteral("Beschreibung"), QStringLiteral("Groesse"),
                    QStringLiteral("Laufzeit"), QStringLiteral("Preis"), QStringLiteral("Folge"),
                    QStringLiteral("Laufzeit2"), QStringLiteral("Preis2")});
    for (int i = 1; i <= count; ++i)
        data->append({double(i), QStringLiteral("Format %1").arg(i), QStringLiteral("1/4 Seite"),
                      QStringLiteral("1 Monat"), i * 100 + 0.5, 0.0, QStringLiteral("3 Monate"),
                      i * 250.0});
    return data;
}

using testsupport::PdfDialog;

} // namespace fixtures
