#pragma once
// The XML form of a configuration base, written for people and other tools;
// nothing reads it back.
//
//   <root>
//    <part name="..."> ... </part>
//    <collection name="...">
//     <item id="1" type="WORD" value="300"/>
//     <item id="2" type="STR"><![CDATA[text]]></item>
//     <item id="3" type="BINARY"><binary>BEGIN ... END</binary></item>
//    </collection>
//   </root>
#include "configbase/CustomConfigBase.h"

#include <QString>

// Writes the whole base as an XML file (UTF-8 with a byte-order mark). Errors
// are reported as file errors of the base named baseFileName.
void ExportXml(TCustomConfigBase& base, const QString& baseFileName, const QString& fileName);
