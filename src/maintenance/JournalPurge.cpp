#include "JournalPurge.h"

#include "KvError.h"

#include <exception>
#include <functional>

namespace JournalPurge {

bool inPeriod(const QVariant &date, const QDate &from, const QDate &to)
{
    if (!date.isValid() || date.isNull())
        return false;
    const QDate d = date.toDate();
    return d.isValid() && !(d > to) && !(d < from);
}

namespace {
// Puts the table's view back whatever happens in between.
class PeriodView {
public:
    PeriodView(DbTable &t, DbDataSource *source, DbTable::FilterFn period)
        : m_t(t), m_source(source), m_filter(t.onFilterRecord()), m_filtered(t.filtered()),
          m_follow(source && source->enabled()), m_order(t.indexFieldNames())
    {
        if (m_source)
            m_source->setEnabled(false);
        try {
            m_t.setFiltered(false);
            // In the file's own order, so that the deletions go page by
            // page instead of all over the file.
            m_t.setIndexFieldNames(QString());
            m_t.setOnFilterRecord(std::move(period));
            m_t.setFiltered(true);
        } catch (...) {
            restore();
            throw;
        }
    }
    ~PeriodView()
    {
        try {
            restore();
        } catch (...) {
            // The table could not be read again; what it shows follows the next move.
        }
    }

private:
    // Every step is tried, so that one failing (the file unreadable) leaves
    // the others done; the first failure is raised afterwards.
    void restore()
    {
        std::exception_ptr failed;
        const auto step = [&failed](const std::function<void()> &fn) {
            try {
                fn();
            } catch (...) {
                if (!failed)
                    failed = std::current_exception();
            }
        };
        m_t.setOnFilterRecord(m_filter);
        // Off, then the state it had: the view is applied anew.
        step([this] { m_t.setFiltered(false); });
        step([this] { m_t.setIndexFieldNames(m_order); });
        if (m_filtered)
            step([this] { m_t.setFiltered(true); });
        if (m_source && m_follow)
            m_source->setEnabled(true);
        if (failed)
            std::rethrow_exception(failed);
    }

    DbTable &m_t;
    DbDataSource *m_source;
    DbTable::FilterFn m_filter;
    bool m_filtered;
    bool m_follow;
    QString m_order;
};
}

int purge(DbTable &pays, const QDate &from, const QDate &to, DbDataSource *source)
{
    if (!pays.active())
        throw KvError(QStringLiteral("Журнал платежных поручений не открыт: очистка невозможна."));
    pays.checkBrowseMode();
    DbField *date = pays.fieldByName(QStringLiteral("Date"));
    const int index = date->index();
    int deleted = 0;
    {
        PeriodView view(pays, source, [index, from, to](DbTable &t) { return inPeriod(t.fieldValue(index), from, to); });
        const int count = pays.recordCount();
        if (count == 0)
            return 0;
        try {
            pays.startTransaction();
            // From the last order of the period backwards: every deletion
            // then takes the end of the cursor's list of rows.
            pays.last();
            while (deleted < count && !pays.isEmpty()) {
                pays.deleteRecord();
                ++deleted;
            }
            pays.commit();
        } catch (const KvError &e) {
            if (pays.inTransaction())
                pays.rollback();
            throw KvError(QStringLiteral("Журнал не очищен: %1\nНи одно платежное поручение не удалено.").arg(e.message()));
        } catch (...) {
            if (pays.inTransaction())
                pays.rollback();
            throw;
        }
    }
    return deleted;
}

}
