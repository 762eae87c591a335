#pragma once
// The template stream: a report as versioned XML, the bytes the report dialog
// keeps in _sysreport.template.
//
//   <zorixreport version="1">
//     <page name="myREPORT" width="215.9" height="279.4" orientation="portrait"
//           left="6.35" top="6.35" right="6.35" bottom="6.35"/>
//     <band type="detail" height="6" pipeline="DTtable">
//       <field x=".." y=".." w=".." h=".." font=".." size="10" bold="0" italic="0"
//              align="left vcenter" format="#,##0.00" wrap="0" pipeline="DTtable" field="qty"/>
//       <label ...>text</label>  <expression ...>UPPER(hdtable.amount)</expression>
//     </band>
//   </zorixreport>
#include <QByteArray>

namespace zx::report {

class Report;

inline constexpr int kTemplateVersion = 1;

QByteArray saveTemplate(const Report& report);
// Throws TemplateError ("报表模板无法读取: ...") for garbage, another root element,
// a newer version, or an unknown band or item kind.
Report loadTemplate(const QByteArray& xml);

} // namespace zx::report
