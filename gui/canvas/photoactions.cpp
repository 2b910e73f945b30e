/*
 * Carries out renaming, turning and rating of one picture, whether asked for from a menu entry or
 * by a key. Both routes meet in renameTarget, turnTarget and rateTarget, which get the record from
 * target(), hand the change to the canvas model and emit recordChanged only when the model did not
 * refuse it. A picture set for the menu goes before the current one until it is replaced or the
 * model releases its lists. Questions and messages go through three replaceable callbacks, which
 * open dialogs over the view by default.
 */
#include "canvas/photoactions.h"

#include "canvas/canvasmodel.h"
#include "canvas/ratingbadge.h"
#include "folders/fileoperations.h"
#include "panels/renamedialog.h"
#include "thumbs/photorating.h"
#include "thumbs/thumbnail.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

// The view is the QObject parent and so destroys this object; the model is only referred to and
// has to outlive it.
photoActions::photoActions(canvasModel& model, QWidget* view, currentFinder current)
    : QObject(view), m_model(model), m_pView(view), m_current(std::move(current))
{
    // On cancel newName and keep stay untouched, and false tells renameTarget to stop.
    m_askName = [this](const QString& fileName, QString& newName, bool& keep) {
        renameDialog dialog(fileName, m_pView);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        newName = dialog.name();
        keep = dialog.keepExtension();
        return true;
    };
    // No is the default button, and anything but Yes counts as a refusal.
    m_ask = [this](const QString& title, const QString& text) {
        return QMessageBox::question(m_pView, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    m_tell = [this](const QString& title, const QString& text) { QMessageBox::warning(m_pView, title, text); };

    m_pRename = new QAction(tr("Rename..."), this);
    m_pRename->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 is the canvas's key (keyPressed); the entry only shows it.
    m_pRename->setShortcutContext(Qt::WidgetShortcut);
    connect(m_pRename, &QAction::triggered, this, &photoActions::renameTarget);

    using turn = photoOrientation::turn;
    // These entries keep the default shortcut context, unlike the rename and rating entries,
    // because keyPressed has no branch for their keys.
    const struct {
        const char* text;
        const char* keys;
        turn t;
    } turns[] = {
        {QT_TR_NOOP("Rotate Clockwise"), "Ctrl+R", turn::Clockwise},
        {QT_TR_NOOP("Rotate Counter-Clockwise"), "Ctrl+L", turn::CounterClockwise},
        {QT_TR_NOOP("Flip Horizontally"), "Ctrl+Shift+H", turn::MirrorHorizontally},
        {QT_TR_NOOP("Flip Vertically"), "Ctrl+Shift+V", turn::MirrorVertically},
    };
    for (const auto& entry : turns) {
        auto* a = new QAction(tr(entry.text), this);
        a->setShortcut(QKeySequence(QString::fromLatin1(entry.keys)));
        // Copied out so that the lambda holds its own value; the table is gone once the
        // constructor returns.
        const turn t = entry.t;
        connect(a, &QAction::triggered, this, [this, t] { turnTarget(t); });
        m_turns << a;
    }

    m_pRatingMenu = new QMenu(tr("Rating"), view);
    // A menu does not take its title as its name.
    m_pRatingMenu->setAccessibleName(m_pRatingMenu->title());
    // Entries are appended in star order, so an index in m_ratings is also the number of stars;
    // updateEnabled relies on this.
    for (int r = 0; r <= photoRating::m_MaxStars; ++r) {
        QAction* a = m_pRatingMenu->addAction(r == 0 ? tr("No Rating") : tr("%n Star(s)", nullptr, r) +
                                                                            QStringLiteral("  ") + ratingBadge::text(r));
        a->setShortcut(QKeySequence(Qt::Key_0 + r));
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, r] { rateTarget(r); });
        m_ratings << a;
    }
    m_pRatingMenu->addSeparator();
    QAction* reject = m_pRatingMenu->addAction(tr("Rejected") + QStringLiteral("  ") +
                                               ratingBadge::text(photoRating::m_Rejected));
    reject->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+X")));
    reject->setShortcutContext(Qt::WidgetShortcut);
    reject->setCheckable(true);
    // Works as a switch: a rejected picture goes back to 0, one with 3 stars becomes rejected, and
    // its stars are not remembered.
    connect(reject, &QAction::triggered, this, [this] {
        const thumbnail* t = target();
        rateTarget(t && t->m_iRating == photoRating::m_Rejected ? 0 : photoRating::m_Rejected);
    });
    // Has to come last, at index m_MaxStars + 1, where updateEnabled expects it.
    m_ratings << reject;
    // A click flips a checkable entry's mark by itself, so the marks are taken from the record
    // again whenever the menu opens.
    connect(m_pRatingMenu, &QMenu::aboutToShow, this, &photoActions::updateEnabled);
    // target() compares addresses only, so a pointer kept beyond its list could match a later
    // record at the same address.
    connect(&m_model, &canvasModel::listsReleased, this, [this] { m_pMenuTarget = nullptr; });
}

// Replaces all three at once; they are called without a test for being empty, so each must be
// callable.
void photoActions::setAskers(nameAsker askName, questionAsker ask, teller tell)
{
    m_askName = std::move(askName);
    m_ask = std::move(ask);
    m_tell = std::move(tell);
}

// The menu does not take ownership, so the same entries can be added to several menus.
void photoActions::addTo(QMenu& menu) const
{
    menu.addAction(m_pRename);
    menu.addActions(m_turns);
    menu.addMenu(m_pRatingMenu);
}

// Null makes the current picture the target again.
void photoActions::setMenuTarget(thumbnail* record)
{
    m_pMenuTarget = record;
}

// A menu target that is no longer shown, or not editable, gives null rather than the current
// picture, so that a menu action cannot change a different picture. The stored pointer is not
// dereferenced here before it has been found in the list.
thumbnail* photoActions::target() const
{
    if (m_pMenuTarget) {
        // Only while it is still one of the pictures shown.
        for (const auto& p : m_model.shownImages())
            if (p.get() == m_pMenuTarget)
                return m_model.editable(m_pMenuTarget) ? m_pMenuTarget : nullptr;
        return nullptr;
    }
    thumbnail* t = m_current ? m_current() : nullptr;
    return m_model.editable(t) ? t : nullptr;
}

QString photoActions::nameOf(const thumbnail* record) const
{
    return record ? record->m_FileInfo.fileName() : QString();
}

void photoActions::updateEnabled()
{
    const thumbnail* t = target();
    m_pRename->setEnabled(t);
    for (QAction* a : m_turns)
        a->setEnabled(t);
    for (int i = 0; i < m_ratings.size(); ++i) {
        m_ratings[i]->setEnabled(t);
        // With m_MaxStars at 5, for example, indices 0 to 5 stand for themselves and index 6 for
        // the rejected mark.
        const int r = i <= photoRating::m_MaxStars ? i : photoRating::m_Rejected;
        m_ratings[i]->setChecked(t && t->m_iRating == r);
    }
}

// True means the key was one of these, even when there was no target to change.
bool photoActions::keyPressed(QKeyEvent* event)
{
    // Without the keypad flag, digits on the numeric keypad rate as well.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && event->key() == Qt::Key_F2) {
        renameTarget();
        return true;
    }
    if (mods == Qt::NoModifier && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_0 + photoRating::m_MaxStars) {
        rateTarget(event->key() - Qt::Key_0);
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_X) {
        const thumbnail* t = target();
        rateTarget(t && t->m_iRating == photoRating::m_Rejected ? 0 : photoRating::m_Rejected);
        return true;
    }
    return false;
}

void photoActions::renameTarget()
{
    thumbnail* t = target();
    if (!t)
        return;
    const QString oldName = nameOf(t);
    QString newName;
    bool keep = true;
    if (!m_askName(oldName, newName, keep))
        return;
    const fileRename r = m_model.renameRecord(t, newName, keep);
    if (!r.ok()) {
        const fileOpMessage m = fileOperations::renameFailed(t->m_FileInfo.absoluteFilePath(), r);
        m_tell(m.title, m.text);
        return;
    }
    emit recordChanged(t);
}

void photoActions::turnTarget(photoOrientation::turn turn)
{
    thumbnail* t = target();
    if (!t)
        return;
    const QString path = t->m_FileInfo.absoluteFilePath();
    bool rewrite = false;
    if (!photoOrientation::isLossless(path)) {
        rewrite = m_ask(tr("Rotate"), tr("%1 is no JPEG: it can only be turned by writing its pixels again, which "
                                         "loses quality in a compressing format. Write it again turned?")
                                          .arg(nameOf(t)));
        if (!rewrite)
            return;
    }
    // The answer is the reason for a refusal, empty on success; rewrite is true only after the
    // user agreed to it.
    const QString refused = m_model.turnRecord(t, turn, rewrite);
    if (!refused.isEmpty()) {
        m_tell(tr("Rotate"), tr("Cannot turn %1: %2").arg(nameOf(t), refused));
        return;
    }
    emit recordChanged(t);
}

// Takes 0 to m_MaxStars, where 0 removes the rating, or m_Rejected.
void photoActions::rateTarget(int rating)
{
    thumbnail* t = target();
    if (!t)
        return;
    const QString refused = m_model.rateRecord(t, rating);
    if (!refused.isEmpty()) {
        m_tell(tr("Rating"), tr("Cannot rate %1: %2").arg(nameOf(t), refused));
        return;
    }
    emit recordChanged(t);
}
