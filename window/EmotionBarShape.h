// EmotionBar: a shape that draws nothing and lends its rectangle to the bar,
// which the window draws on its own surface. To a screen reader it is the bar
// itself: a progress bar whose value is Quib's mood level on the bar's scale
// and whose description is the word for it.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

namespace quib::window {

class EmotionBarShape final : public QWidget {
    Q_OBJECT
public:
    explicit EmotionBarShape(QWidget* parent);

    // What the bar now shows; a listening reader is told.
    void setMood(std::int16_t level, const QString& description);
    std::int16_t level() const { return level_; }
    const QString& description() const { return description_; }

private:
    std::int16_t level_ = 0;
    QString description_;
};

}  // namespace quib::window
