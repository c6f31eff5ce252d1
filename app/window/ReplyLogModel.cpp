/*
 * Relays a reply log's changes to Qt views: the constructor takes the present line count and
 * registers as observer, then each append or clear moves the row count inside Qt's begin/end
 * calls, while text is fetched on demand.
 */
#include "app/window/ReplyLogModel.h"

#include <climits>

namespace quib::window {

ReplyLogModel::ReplyLogModel(ReplyLog& log, QObject* parent) : QAbstractTableModel(parent), log_(log) {
    rows_ = log_.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(log_.size());
    log_.setObserver(this);
}

// The log must outlive the model, since it is still called here.
ReplyLogModel::~ReplyLogModel() { log_.setObserver(nullptr); }

int ReplyLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ReplyLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ReplyLogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.column() != 0) return {};
    const auto row = static_cast<std::size_t>(index.row());
    // The log has already changed when the view is told; it may ask for a row
    // that Clear has just removed.
    if (row >= log_.size()) return {};
    const std::u16string_view line = log_.line(row);
    // Copies the text, so the result doesn't depend on the log's buffer.
    return QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
}

void ReplyLogModel::lineAppended(std::size_t index) {
    // Index 2147483646 is the last one shown, making rows_ exactly INT_MAX; one more would
    // overflow it.
    if (index >= static_cast<std::size_t>(INT_MAX)) return;
    const int row = static_cast<int>(index);
    beginInsertRows(QModelIndex(), row, row);
    // Changed only between begin and end, so rowCount() still gives the old count when
    // beginInsertRows() announces the row.
    rows_ = row + 1;
    endInsertRows();
}

void ReplyLogModel::cleared() {
    beginResetModel();
    rows_ = 0;
    endResetModel();
}

}  // namespace quib::window
