/*
 * Sets each speed button flat, text beside icon, never taking focus.
 */
#include "SpeedButton.h"

TSpeedButton::TSpeedButton(QWidget *owner) : QToolButton(owner)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::NoFocus);
}
