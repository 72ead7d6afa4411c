/*
 * Joins the detail checks to the order export. install registers one warning check; its loader
 * refreshes a shared bank set for each export folder, and its check turns an order's counterparty
 * and tax findings into problem lines. g_handle keeps the registration, so install registers only
 * once and uninstall can remove it.
 */
#include "ExportChecks.h"

#include "KvError.h"
#include "OrderChecks.h"

#include <memory>

namespace ExportChecks {

namespace {
int g_handle = -1;

DetailChecks::Entry entryOf(const OrderExport::Counterparty &c)
{
    return {c.shortName, c.inn, c.kpp, c.bik, c.account, c.corrAccount};
}
}

void check(const OrderExport::Order &order, const DetailChecks::Banks *banks, QStringList &problems)
{
    // Each finding becomes a line such as "плательщик «Name»: text", with the finding's first
    // letter lowered by lowerFirst.
    const auto party = [&](const char *who, const QString &name, const OrderExport::Counterparty &c) {
        if (!c.found)
            return; // the export's own check names it
        for (const auto &f : DetailChecks::checkEntry(entryOf(c), banks))
            problems << QStringLiteral("%1 «%2»: %3").arg(QString::fromUtf8(who), name, DetailChecks::lowerFirst(f.text));
    };
    party("плательщик", order.payer, order.payerEntry);
    party("получатель", order.getter, order.getterEntry);
    // The order's export fields fill status, cbc, oktmo, period and uin, in that order.
    DetailChecks::TaxFields tax{order.yState, order.cbc, order.ocato, order.nper, order.uin};
    for (const auto &f : DetailChecks::checkTax(tax))
        problems << DetailChecks::lowerFirst(f.text);
}

void install()
{
    if (g_handle >= 0)
        return;
    // The BICs of the bank directory, read once per export.
    auto banks = std::make_shared<DetailChecks::BankSet>();
    // Both lambdas hold the same BankSet, so the BICs the loader reads are the ones check sees; an
    // empty set counts as no directory, and unknown BICs then go unreported.
    g_handle = OrderExport::addCheck(
        [banks](const OrderExport::Order &order, QStringList &problems) { check(order, banks.get(), problems); },
        OrderExport::CheckKind::Warning,
        [banks](const QString &folder) {
            *banks = DetailChecks::BankSet();
            try {
                *banks = OrderChecks::DirectorySnapshot::readBanks(folder);
            } catch (const KvError &) {
                // An unreadable bank table: BICs are checked by their form only.
                *banks = DetailChecks::BankSet();
            }
        });
}

void uninstall()
{
    if (g_handle < 0)
        return;
    OrderExport::removeCheck(g_handle);
    g_handle = -1;
}
}
