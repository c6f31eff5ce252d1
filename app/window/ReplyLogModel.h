// List1 as the view sees it: one column whose rows are the lines of the reply
// log, read from the log itself rather than copied, so the log keeps its one
// buffer and a new line costs the same however long the log already is.
#pragma once

#include <QAbstractTableModel>

#include "app/ReplyLog.h"

namespace quib::window {

class ReplyLogModel final : public QAbstractTableModel, private ReplyLog::Observer {
    Q_OBJECT
public:
    explicit ReplyLogModel(ReplyLog& log, QObject* parent = nullptr);
    ~ReplyLogModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void lineAppended(std::size_t index) override;
    void cleared() override;

    ReplyLog& log_;
    // The rows the view has been told of; a log longer than a view can count
    // shows its first INT_MAX lines.
    int rows_ = 0;
};

}  // namespace quib::window
