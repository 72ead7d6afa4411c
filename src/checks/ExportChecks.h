#pragma once
#include "DetailChecks.h"
#include "OrderExport.h"

#include <QStringList>

// The details' checks joined to the export of orders to the bank: what is
// wrong with the payer's and recipient's details and with the tax fields
// is asked about with the export's one question, as warnings (the user may
// export such orders all the same). Missing details stay the export's own.
namespace ExportChecks {

// Registers the check once; later calls do nothing.
void install();
void uninstall();
// What the check adds for an order; `banks` may be null.
void check(const OrderExport::Order &order, const DetailChecks::Banks *banks, QStringList &problems);
}
