#pragma once

#include <QProgressBar>

// The bar of one day in the raw download window: a text too long for its
// width goes on over more lines, the bar growing in height, instead of being
// cut at both ends.
class DayProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit DayProgressBar(QWidget *parent = nullptr);

    // The height the current text needs at that width.
    int height_for(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    QRect text_area(const QRect &bounds) const;

    QString m_fitted;
};
