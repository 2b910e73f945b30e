#ifndef TAVELIN_TLSTATUSWIDGET_H
#define TAVELIN_TLSTATUSWIDGET_H

#include <QFrame>
#include <QString>

class QLabel;
class TLValueLabel;

// The Status dock: the numbers of folders, images and selected images the canvas reports.
class TLStatusWidget : public QFrame {
    Q_OBJECT

public:
    explicit TLStatusWidget(QWidget* parent = nullptr);
    // The title is kept for the caller; the panel does not show it.
    explicit TLStatusWidget(const QString& title, QWidget* parent = nullptr);

    QString numDirs() const;
    QString numFiles() const;
    QString numSelected() const;
    QString message() const;

public slots:
    void setStatusWidget(const QString& strNumDirs, const QString& strNumFiles);
    void setNumSelected(const QString& strSelected);
    // A line under the counts (a loaded folder gone, folders not watched); empty hides it.
    void setMessage(const QString& text);

private:
    TLValueLabel* m_pDirs = nullptr;
    TLValueLabel* m_pFiles = nullptr;
    TLValueLabel* m_pSelected = nullptr;
    QLabel* m_pMessage = nullptr;
};

#endif
