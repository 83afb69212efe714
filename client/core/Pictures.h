#pragma once

#include <QPixmap>
#include <QSize>

// The product's pictures, painted in code so that the programs ship no image files.
namespace crm::client {

QPixmap splashPicture(const QSize& size);
QPixmap loginBanner(const QSize& size);

} // namespace crm::client
