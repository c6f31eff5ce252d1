/*
 * Gives a plain widget the accessible face of a read-only progress bar. The first shape
 * constructed installs a factory, through which Qt's accessibility layer gets an interface for a
 * shape. That interface keeps no copy of the mood but reads it from the widget when asked, so
 * setMood has only to store the new values and announce what changed.
 */
#include "window/EmotionBarShape.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "emotion/EmotionBar.h"

namespace quib::window {

namespace {

class EmotionBarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit EmotionBarAccessible(EmotionBarShape* shape) : QAccessibleWidget(shape, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is a second base class with an address of its own, so the cast must
        // come before the pointer turns into void*.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: {
                // A name set on the widget wins over the fallback.
                const QString name = QAccessibleWidget::text(t);
                return name.isEmpty() ? QStringLiteral("Quib's mood") : name;
            }
            case QAccessible::Description:
            case QAccessible::Value: return shape()->description();
            default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    // The mood is Quib's: a reader shows it but cannot set it.
    QVariant currentValue() const override { return static_cast<int>(shape()->level()); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return kBarFullLevel; }
    QVariant minimumValue() const override { return kBarEmptyLevel; }
    QVariant minimumStepSize() const override { return 1; }

private:
    EmotionBarShape* shape() const { return static_cast<EmotionBarShape*>(widget()); }
};

QAccessibleInterface* emotionBarFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("quib::window::EmotionBarShape"))
        if (auto* shape = qobject_cast<EmotionBarShape*>(object)) return new EmotionBarAccessible(shape);
    return nullptr;
}

}  // namespace

EmotionBarShape::EmotionBarShape(QWidget* parent) : QWidget(parent) {
    // A static is initialised once, so later shapes do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(emotionBarFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("EmotionBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EmotionBarShape::setMood(std::int16_t level, const QString& description) {
    const bool levelChanged = level != level_;
    const bool descriptionChanged = description != description_;
    // Both values are stored before either event goes out, since a reader may query the interface
    // while it is being notified and must find the new mood. The comparisons come earlier still,
    // while the old values are there to compare with.
    level_ = level;
    description_ = description;
    if (levelChanged) {
        QAccessibleValueChangeEvent event(this, static_cast<int>(level));
        QAccessible::updateAccessibility(&event);
    }
    if (descriptionChanged) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace quib::window
