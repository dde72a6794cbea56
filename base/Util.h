// The file-system, path, text, digest and status-text helpers in one include.
#pragma once

#include "base/FileUtil.h"
#include "base/HttpStatusText.h"
#include "base/MD5Util.h"
#include "base/PathUtil.h"
#include "base/TextUtil.h"
