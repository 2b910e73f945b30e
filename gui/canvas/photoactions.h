#ifndef TAVELIN_PHOTOACTIONS_H
#define TAVELIN_PHOTOACTIONS_H

#include "thumbs/photoorientation.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;
class canvasModel;
class thumbnail;

// What the user does to one picture's file from the canvas: rename it, turn or mirror
// it, rate or reject it. The entries serve the canvas's context menu and the main
// window's menus alike; they act on the picture the context menu was opened at while
// it is open, else on the canvas's current picture.
//
// Keys: F2 renames; Ctrl+R turns clockwise, Ctrl+L counter-clockwise, Ctrl+Shift+H
// mirrors left to right, Ctrl+Shift+V top to bottom (window shortcuts of the entries);
// 0 to 5 set the stars and Ctrl+Shift+X rejects or takes the reject back (keys of the
// canvas, keyPressed). A JPEG turns without losing anything; another format is written
// again only after the user agreed. Every refusal is shown with its reason, and
// nothing changes then.
class photoActions : public QObject {
    Q_OBJECT

public:
    // The canvas's current picture; null when there is none.
    using currentFinder = std::function<thumbnail*()>;
    // The dialogs, replaceable for tests: the new name (false: cancelled), a question
    // (true: yes), a refusal's message.
    using nameAsker = std::function<bool(const QString& fileName, QString& newName, bool& keepExtension)>;
    using questionAsker = std::function<bool(const QString& title, const QString& text)>;
    using teller = std::function<void(const QString& title, const QString& text)>;

    photoActions(canvasModel& model, QWidget* view, currentFinder current);

    // Adds the entries (rename, the turns, the rating menu) to menu.
    void addTo(QMenu& menu) const;
    QAction* renameAction() const { return m_pRename; }
    QList<QAction*> turnActions() const { return m_turns; }
    QMenu* ratingMenu() const { return m_pRatingMenu; }
    // The picture the context menu opens at (null: the current one) until it closes.
    void setMenuTarget(thumbnail* record);
    // Enables the entries for the picture they would act on.
    void updateEnabled();
    // F2 and the rating keys; true when the key was taken.
    bool keyPressed(QKeyEvent* event);

    void setAskers(nameAsker askName, questionAsker ask, teller tell);

public slots:
    void renameTarget();
    void turnTarget(photoOrientation::turn t);
    // rating: 0 to 5, or -1 rejected.
    void rateTarget(int rating);

signals:
    // The picture's file changed (name, pixels or rating): the panels show it again.
    void recordChanged(const thumbnail* record);

private:
    thumbnail* target() const;
    QString nameOf(const thumbnail* record) const;

    canvasModel& m_model;
    QWidget* m_pView;
    currentFinder m_current;
    thumbnail* m_pMenuTarget = nullptr;
    nameAsker m_askName;
    questionAsker m_ask;
    teller m_tell;

    QAction* m_pRename = nullptr;
    QList<QAction*> m_turns;
    QMenu* m_pRatingMenu = nullptr;
    QList<QAction*> m_ratings;
};

#endif
