#pragma once
#include "OrderChecks.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QPushButton;
class QTreeView;

// The lines of the list: which, what, where.
class DetailCheckModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setItems(QVector<OrderChecks::Item> items);
    const QVector<OrderChecks::Item> &items() const { return m_items; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<OrderChecks::Item> m_items;
};

// "Проверка реквизитов": what the checks find in every entry of the payer
// directory and in every order the journal shows. Double-click or Enter on
// a line opens the entry or the order for a change; the list is then made
// again.
class TDetailCheckForm : public QDialog {
    Q_OBJECT
public:
    explicit TDetailCheckForm(QWidget *parent = nullptr);
    ~TDetailCheckForm() override;

    // Checks, then shows the list; when nothing is wrong a message says so.
    int ShowModal();
    // Checks the data module's tables and fills the list.
    void Run();
    void OpenButtonClick(); // the line chosen: its entry or order

    QLabel *SummaryLabel;
    QTreeView *ProblemList;
    QPushButton *OpenButton, *CloseButton;
    DetailCheckModel *model() const { return m_model; }

private:
    QString summary() const;
    DetailCheckModel *m_model;
    int m_entries = 0, m_orders = 0;
};

extern TDetailCheckForm *DetailCheckForm;
