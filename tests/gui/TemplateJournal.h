// The journal and its data module on a fresh copy of the template database,
// as the start-up makes them; shared by the window tests.
#pragma once

#include "DataUnit.h"
#include "DbMaintenance.h"
#include "FolderCopy.h"
#include "PaySelect.h"
#include "RegWorksUnit.h"

#include <QTemporaryDir>

#include <memory>

// Copies the template into dir and makes it the database folder in use.
inline void useTemplateDatabase(const QTemporaryDir &dir)
{
    FolderCopy::copyPlainFiles(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/EmptyDB"), dir.path() + QLatin1Char('/'));
    RegWriteString(QStringLiteral("DataBasePath"), dir.path() + QLatin1Char('/'));
}

// Creates the journal, then the data module, and binds them as the start-up does.
inline void createJournal(std::unique_ptr<TPaySelectForm> &form, std::unique_ptr<TDataBase1> &data)
{
    form = std::make_unique<TPaySelectForm>();
    data = std::make_unique<TDataBase1>();
    DbMaintenance::install(*data);
    form->bindData(*data);
}
