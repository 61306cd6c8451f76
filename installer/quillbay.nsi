; Per-user installer and uninstaller of the Quillbay programs (32-bit).
; Built by the `installer` target of the i686 build, through
; cmake/package_win32.cmake:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DCOPYRIGHT=... -DSTAGE=<packed folder>
;            -DFILES=<file list> -DOUTFILE=<setup.exe> quillbay.nsi
;
; STAGE is the folder that cmake/package_win32.cmake fills: the six
; programs, tools\tavlet.exe and the two README files. FILES defines the
; macro QUILLBAY_FILES, which names each of them with the SHA-1 of its
; content, so that the uninstaller can tell its own files from others.
;
; Everything goes under HKEY_CURRENT_USER; no administrator rights. The
; folder is the macro directory named by MacroDir when that is set, else
; the folder of an earlier installation, else the one the user chooses,
; which is then recorded as MacroDir.
;
; The installer never deletes a file it did not write. Files of the same
; names that are already in the folder (the macro package may bring its
; own copies) are moved into quillbay-backup; when the backup already
; holds that name, the newer file is kept beside it as NAME.2, NAME.3, ...
; The uninstaller removes only files whose content is still what it
; installed, and puts the newest backup of each name back.
;
; A run that fails leaves the files as they were: the new files are
; written under temporary names first, every file that the run will
; replace or that an earlier installation's uninstaller will remove must
; open for exclusive writing, and only then are files moved and the
; registry written. A folder the run made is removed again. Only a program
; started between the check and the moves can stop a run part way; the
; log then names each file left behind and where. Every step reports what
; it did to the details list (one entry per line, so that no entry is
; cut) and to %TEMP%\quillbay-setup.log, also when silent.
;
; The quiet-uninstall command runs the uninstaller in place (_?=), so
; that the caller waits for it and gets its exit code.
;
; Pages (a window test reads their controls): the installer has the folder
; page and the progress page, the uninstaller the confirmation page and
; the progress page, all as Modern UI makes them. Show callbacks widen the
; outer window's buttons (ids 1, 2, 3) when their text needs more room.

!ifndef VERSION | COPYRIGHT | STAGE | FILES | OUTFILE
  !error "define VERSION, COPYRIGHT, STAGE, FILES and OUTFILE"
!endif

Unicode true
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
SetCompressor /SOLID lzma
; The build date of the files would make every build's setup.exe differ.
SetDateSave off

!define PRODUCT_KEY "Software\Corve_Macro\Quillbay"
!define CONFIG_KEY "${PRODUCT_KEY}\MacroConfig"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbay"
!define UNINSTALLER "quillbay-uninstall.exe"
!define BACKUP "quillbay-backup"
; The suffix of a new file until every new file is in place.
!define NEW ".qbnew"
!define LOG "$TEMP\quillbay-setup.log"
; The option of the uninstaller's copy that deletes an uninstaller run in
; place, once that has ended.
!define CLEAN_UP "/QBCLEANUP="

Name "Quillbay ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillbay"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Quillbay ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Quillbay"
VIAddVersionKey /LANG=0 "CompanyName" "Corve_Macro"
VIAddVersionKey /LANG=0 "FileDescription" "Quillbay ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${FILES}"

; "1" when this installation records MacroDir, and so its uninstaller may
; remove it again.
Var MacroDirWritten
; "1" when MacroDir decides the folder, "2" when an earlier installation
; does; the folder page then only names it.
Var FolderDecided
; The texts of the folder page: its header, its subheader and the text
; above the folder field.
Var FolderTitle
Var FolderSubtitle
Var FolderText
; The folder of an earlier installation that is not the target folder:
; uninstalled before the new files are moved into place.
Var OldFolder
; "1" when an earlier installation of ours is in the target folder: its
; files, with the digests it recorded, are replaced, not backed up.
Var SameFolder
; "1" when this run made the target folder, or its tools folder: a run
; that fails removes them again.
Var MadeFolder
Var MadeTools
; "1" once a step has failed and the user (or silence) chose Cancel.
Var Failed
; "1" when a file of ours could not be removed (uninstaller).
Var Kept

!define MUI_PAGE_HEADER_TEXT "$FolderTitle"
!define MUI_PAGE_HEADER_SUBTEXT "$FolderSubtitle"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFolderPage
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE RefuseUnusableFolder
!define MUI_DIRECTORYPAGE_TEXT_TOP "$FolderText"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(FolderLabel)"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "$(InstallingTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(InstallingSubtitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(InstalledTitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(InstalledSubtitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$(InstallStoppedTitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(InstallStoppedSubtitle)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FitButtons
!insertmacro MUI_PAGE_INSTFILES
; Modern UI leaves these two defined after the page (it clears two others
; by mistake).
!undef MUI_INSTFILESPAGE_ABORTHEADER_TEXT
!undef MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT
!define MUI_PAGE_HEADER_TEXT "$(UninstallConfirmTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(UninstallConfirmSubtitle)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.FitButtons
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(UninstallTop)"
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "$(UninstallFrom)"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_TEXT "$(UninstallingTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(UninstallingSubtitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(UninstalledTitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(UninstalledSubtitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$(UninstallStoppedTitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(UninstallStoppedSubtitle)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.FitButtons
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

; --- texts ----------------------------------------------------------------------
;
; Both languages say the same. The Japanese texts use the product name
; 秀丸エディタ, and フォルダー, アンインストーラー and エディター for the
; generic words, also where Modern UI's and NSIS's own Japanese texts would
; say otherwise: every stock text that a page shows is set here. A text
; that goes to the details list is one short line per entry; a longer
; explanation goes to a message box, which wraps.

; The window and its buttons.
LangString ^SetupCaption ${LANG_JAPANESE} "$(^Name) セットアップ"
LangString ^UninstallCaption ${LANG_JAPANESE} "$(^Name) のアンインストール"
LangString ^UninstallCaption ${LANG_ENGLISH} "$(^Name) Uninstall"
LangString ^InstallBtn ${LANG_ENGLISH} "&Install"
LangString ^InstallBtn ${LANG_JAPANESE} "インストール(&I)"
LangString ^UninstallBtn ${LANG_ENGLISH} "&Uninstall"
LangString ^UninstallBtn ${LANG_JAPANESE} "アンインストール(&U)"
LangString ^CloseBtn ${LANG_JAPANESE} "閉じる(&C)"
LangString ^ShowDetailsBtn ${LANG_JAPANESE} "詳細を表示(&D)"
LangString ^BrowseBtn ${LANG_JAPANESE} "参照(&R)..."
LangString ^SpaceAvailable ${LANG_JAPANESE} "空き容量: "
LangString ^SpaceRequired ${LANG_JAPANESE} "必要な容量: "
LangString ^Completed ${LANG_JAPANESE} "完了"
LangString ^DirBrowseText ${LANG_ENGLISH} "Choose the folder for $(^NameDA):"
LangString ^DirBrowseText ${LANG_JAPANESE} "$(^NameDA) のインストール先のフォルダーを選んでください:"
LangString ^CreateFolder ${LANG_JAPANESE} "フォルダーを作成: "
LangString ^CreatedUninstaller ${LANG_JAPANESE} "アンインストーラーを作成: "
LangString ^Delete ${LANG_JAPANESE} "ファイルを削除: "
LangString ^RemoveFolder ${LANG_JAPANESE} "フォルダーを削除: "
LangString ^ErrorCreating ${LANG_JAPANESE} "作成できません: "
LangString ^ErrorDecompressing ${LANG_JAPANESE} "データを展開できません。$\r$\n$\r$\nインストーラーが壊れている可能性があります。"
LangString ^CantWrite ${LANG_JAPANESE} "書き込めません: "
LangString ^Extract ${LANG_JAPANESE} "展開: "
LangString ^Rename ${LANG_JAPANESE} "名前を変更: "
LangString ^Skipped ${LANG_JAPANESE} "スキップ: "
LangString ^CopyDetails ${LANG_JAPANESE} "詳細をクリップボードにコピー"

; The pages' headers. The folder page's header depends on whether the
; folder is still to be chosen.
LangString FolderChooseTitle ${LANG_ENGLISH} "Choose the Installation Folder"
LangString FolderChooseTitle ${LANG_JAPANESE} "インストール先の選択"
LangString FolderChooseSubtitle ${LANG_ENGLISH} "Choose the folder into which $(^NameDA) is installed."
LangString FolderChooseSubtitle ${LANG_JAPANESE} "$(^NameDA) をインストールするフォルダーを選んでください。"
LangString FolderDecidedTitle ${LANG_ENGLISH} "Installation Folder"
LangString FolderDecidedTitle ${LANG_JAPANESE} "インストール先"
LangString FolderDecidedSubtitle ${LANG_ENGLISH} "$(^NameDA) is installed into the folder shown below."
LangString FolderDecidedSubtitle ${LANG_JAPANESE} "$(^NameDA) は下のフォルダーにインストールされます。"
LangString FolderLabel ${LANG_ENGLISH} "Installation folder"
LangString FolderLabel ${LANG_JAPANESE} "インストール先のフォルダー"
LangString InstallingTitle ${LANG_ENGLISH} "Installing"
LangString InstallingTitle ${LANG_JAPANESE} "インストール"
LangString InstallingSubtitle ${LANG_ENGLISH} "$(^NameDA) is being installed."
LangString InstallingSubtitle ${LANG_JAPANESE} "$(^NameDA) をインストールしています。"
LangString InstalledTitle ${LANG_ENGLISH} "Installation Complete"
LangString InstalledTitle ${LANG_JAPANESE} "インストールの完了"
LangString InstalledSubtitle ${LANG_ENGLISH} "$(^NameDA) has been installed."
LangString InstalledSubtitle ${LANG_JAPANESE} "$(^NameDA) をインストールしました。"
LangString InstallStoppedTitle ${LANG_ENGLISH} "Installation Stopped"
LangString InstallStoppedTitle ${LANG_JAPANESE} "インストールの中止"
LangString InstallStoppedSubtitle ${LANG_ENGLISH} "$(^NameDA) was not installed."
LangString InstallStoppedSubtitle ${LANG_JAPANESE} "$(^NameDA) はインストールされませんでした。"
LangString UninstallConfirmTitle ${LANG_ENGLISH} "Uninstall $(^NameDA)"
LangString UninstallConfirmTitle ${LANG_JAPANESE} "$(^NameDA) のアンインストール"
LangString UninstallConfirmSubtitle ${LANG_ENGLISH} "$(^NameDA) is removed from this folder."
LangString UninstallConfirmSubtitle ${LANG_JAPANESE} "$(^NameDA) をこのフォルダーから削除します。"
LangString UninstallTop ${LANG_ENGLISH} "$(^NameDA) is uninstalled from the folder below. The files of the macro package and dyndata.ini are not removed. Click Uninstall to start."
LangString UninstallTop ${LANG_JAPANESE} "$(^NameDA) を次のフォルダーからアンインストールします。マクロパッケージのファイルと dyndata.ini は削除しません。[アンインストール] をクリックすると開始します。"
LangString UninstallFrom ${LANG_ENGLISH} "Folder:"
LangString UninstallFrom ${LANG_JAPANESE} "フォルダー:"
LangString UninstallingTitle ${LANG_ENGLISH} "Uninstalling"
LangString UninstallingTitle ${LANG_JAPANESE} "アンインストール"
LangString UninstallingSubtitle ${LANG_ENGLISH} "$(^NameDA) is being uninstalled."
LangString UninstallingSubtitle ${LANG_JAPANESE} "$(^NameDA) をアンインストールしています。"
LangString UninstalledTitle ${LANG_ENGLISH} "Uninstallation Complete"
LangString UninstalledTitle ${LANG_JAPANESE} "アンインストールの完了"
LangString UninstalledSubtitle ${LANG_ENGLISH} "$(^NameDA) has been uninstalled."
LangString UninstalledSubtitle ${LANG_JAPANESE} "$(^NameDA) をアンインストールしました。"
LangString UninstallStoppedTitle ${LANG_ENGLISH} "Uninstallation Incomplete"
LangString UninstallStoppedTitle ${LANG_JAPANESE} "アンインストールの中断"
LangString UninstallStoppedSubtitle ${LANG_ENGLISH} "Some files were not removed."
LangString UninstallStoppedSubtitle ${LANG_JAPANESE} "削除できなかったファイルがあります。"

; The folder page.
LangString ChooseFolder ${LANG_ENGLISH} "Choose the macro directory of the TeX macros for the HIDEMARU editor. The programs are installed into this folder, and tavlet.exe into the tools folder inside it. The folder you choose is recorded as MacroDir."
LangString ChooseFolder ${LANG_JAPANESE} "秀丸エディタ用 TeX マクロのマクロディレクトリを選んでください。プログラムはこのフォルダーに、tavlet.exe はその下の tools フォルダーにインストールされます。選んだフォルダーは MacroDir として記録されます。"
LangString MacroDirDecides ${LANG_ENGLISH} "The macro directory (MacroDir) is already set. The macros use the programs in this folder, so the installation folder cannot be changed."
LangString MacroDirDecides ${LANG_JAPANESE} "マクロディレクトリ（MacroDir）は設定済みです。マクロはこのフォルダーにあるプログラムを使うため、インストール先は変更できません。"
LangString UpgradeDecides ${LANG_ENGLISH} "Quillbay is already installed in this folder and is updated here. To install it into another folder, uninstall it first."
LangString UpgradeDecides ${LANG_JAPANESE} "Quillbay はこのフォルダーにインストール済みのため、ここで更新します。別のフォルダーにインストールする場合は、先にアンインストールしてください。"
LangString DGivesWay ${LANG_ENGLISH} "The folder given with /D= is not used: "
LangString DGivesWay ${LANG_JAPANESE} "/D= で指定したフォルダーは使いません: "
LangString InstallingInto ${LANG_ENGLISH} "Installing into "
LangString InstallingInto ${LANG_JAPANESE} "インストール先: "

; A folder that the programs could not read. $R1 is the character, $R2 the
; code page.
LangString FolderTooLong ${LANG_ENGLISH} "The folder name is too long. MacroDir can hold at most 247 bytes (a double-byte character counts as 2). Choose a folder with a shorter name.$\r$\n$INSTDIR"
LangString FolderTooLong ${LANG_JAPANESE} "フォルダー名が長すぎます。MacroDir に記録できるのは 247 バイト（全角文字は 1 文字 2 バイト）までです。短い名前のフォルダーを選んでください。$\r$\n$INSTDIR"
LangString FolderNotAnsi ${LANG_ENGLISH} "The folder name holds the character $R1, which this system's code page ($R2) cannot represent. Choose another folder.$\r$\n$INSTDIR"
LangString FolderNotAnsi ${LANG_JAPANESE} "フォルダー名に、このシステムのコード ページ（$R2）で表せない文字 $R1 が含まれています。別のフォルダーを選んでください。$\r$\n$INSTDIR"
LangString MacroDirTooLong ${LANG_ENGLISH} "The name of the macro directory (MacroDir) is too long: MacroDir can hold at most 247 bytes. Change the macro directory in the settings of the macros, then run the installer again.$\r$\n$INSTDIR"
LangString MacroDirTooLong ${LANG_JAPANESE} "マクロディレクトリ（MacroDir）のフォルダー名が長すぎます。MacroDir に記録できるのは 247 バイトまでです。マクロの設定でマクロディレクトリを変更してから、もう一度実行してください。$\r$\n$INSTDIR"
LangString MacroDirNotAnsi ${LANG_ENGLISH} "The name of the macro directory (MacroDir) holds the character $R1, which this system's code page ($R2) cannot represent. Change the macro directory in the settings of the macros, then run the installer again.$\r$\n$INSTDIR"
LangString MacroDirNotAnsi ${LANG_JAPANESE} "マクロディレクトリ（MacroDir）のフォルダー名に、このシステムのコード ページ（$R2）で表せない文字 $R1 が含まれています。マクロの設定でマクロディレクトリを変更してから、もう一度実行してください。$\r$\n$INSTDIR"
LangString UpgradeFolderUnusable ${LANG_ENGLISH} "Uninstall Quillbay from this folder first, then run the installer again."
LangString UpgradeFolderUnusable ${LANG_JAPANESE} "先にこのフォルダーから Quillbay をアンインストールしてから、もう一度実行してください。"

; Retry or Cancel. The box names the file on a line of its own; the
; details list gets a short line with the file.
LangString CannotWrite ${LANG_ENGLISH} "This file cannot be written:"
LangString CannotWrite ${LANG_JAPANESE} "次のファイルに書き込めません:"
LangString CannotWriteHelp ${LANG_ENGLISH} "Check that you may write to the folder, then click Retry."
LangString CannotWriteHelp ${LANG_JAPANESE} "フォルダーへの書き込み権限を確認してから、[再試行] をクリックしてください。"
LangString CannotWriteLine ${LANG_ENGLISH} "Cannot write: "
LangString CannotWriteLine ${LANG_JAPANESE} "書き込めません: "
LangString InUse ${LANG_ENGLISH} "This file is in use:"
LangString InUse ${LANG_JAPANESE} "次のファイルは使用中です:"
LangString InUseHelp ${LANG_ENGLISH} "Close the program that uses it (for example TeX waiting for input after an error), then click Retry."
LangString InUseHelp ${LANG_JAPANESE} "このファイルを使っているプログラム（エラーで入力待ちになっている TeX など）を終了してから、[再試行] をクリックしてください。"
LangString InUseLine ${LANG_ENGLISH} "In use: "
LangString InUseLine ${LANG_JAPANESE} "使用中: "
LangString CancelInstall ${LANG_ENGLISH} "Cancel stops the installation."
LangString CancelInstall ${LANG_JAPANESE} "[キャンセル] をクリックすると、インストールを中止します。"
LangString CancelUninstall ${LANG_ENGLISH} "Cancel keeps this file and goes on."
LangString CancelUninstall ${LANG_JAPANESE} "[キャンセル] をクリックすると、このファイルは残して続行します。"

; What happened, one line each.
LangString Replaced ${LANG_ENGLISH} "Moved to the backup: "
LangString Replaced ${LANG_JAPANESE} "バックアップに移動: "
LangString OldFolderCheck ${LANG_ENGLISH} "Uninstalling the earlier installation: "
LangString OldFolderCheck ${LANG_JAPANESE} "以前のインストールを削除: "
LangString OldUninstallFailed ${LANG_ENGLISH} "The earlier installation was not removed completely:"
LangString OldUninstallFailed ${LANG_JAPANESE} "以前のインストールを完全には削除できませんでした:"
LangString OldLeft ${LANG_ENGLISH} "Still there: "
LangString OldLeft ${LANG_JAPANESE} "残っているファイル: "
LangString OldRunAgain ${LANG_ENGLISH} "Close the program that uses it, then run this uninstaller again:"
LangString OldRunAgain ${LANG_JAPANESE} "ファイルを使っているプログラムを終了してから、$\r$\n次のアンインストーラーをもう一度実行してください:"
LangString InstallFailed ${LANG_ENGLISH} "The installation was stopped.$\r$\nNo file in the installation folder was changed."
LangString InstallFailed ${LANG_JAPANESE} "インストールを中止しました。$\r$\nインストール先のファイルは変更していません。"
LangString UpdateStopped ${LANG_ENGLISH} "The update stopped part way.$\r$\nThese files are still the earlier version:"
LangString UpdateStopped ${LANG_JAPANESE} "更新を途中で中止しました。$\r$\n次のファイルは以前のバージョンのままです:"
LangString NotUpdated ${LANG_ENGLISH} "Not updated: "
LangString NotUpdated ${LANG_JAPANESE} "更新していません: "
LangString RunAgain ${LANG_ENGLISH} "Close the program that uses it, then run the installer again."
LangString RunAgain ${LANG_JAPANESE} "ファイルを使っているプログラムを終了してから、$\r$\nインストーラーをもう一度実行してください。"

LangString InstalledFile ${LANG_ENGLISH} "Installed: "
LangString InstalledFile ${LANG_JAPANESE} "インストール: "

; The uninstaller.
LangString RemovedFile ${LANG_ENGLISH} "Removed: "
LangString RemovedFile ${LANG_JAPANESE} "削除: "
LangString UninstallIncomplete ${LANG_ENGLISH} "Some files could not be removed.$\r$\nQuillbay stays in the list of installed apps."
LangString UninstallIncompleteHelp ${LANG_ENGLISH} "Some files could not be removed. Quillbay stays in the list of installed apps. Close the program that uses them, then uninstall again."
LangString UninstallIncompleteHelp ${LANG_JAPANESE} "削除できないファイルがありました。Quillbay はインストール済みアプリの一覧に残っています。ファイルを使っているプログラムを終了してから、もう一度アンインストールしてください。"
LangString UninstallingFrom ${LANG_ENGLISH} "Uninstalling from "
LangString UninstallingFrom ${LANG_JAPANESE} "アンインストール元: "
LangString UninstallIncomplete ${LANG_JAPANESE} "削除できないファイルがありました。$\r$\nQuillbay はインストール済みアプリの一覧に残ります。"
LangString NotRemoved ${LANG_ENGLISH} "Not removed, in use: "
LangString NotRemoved ${LANG_JAPANESE} "使用中のため削除できませんでした: "
LangString KeptChanged ${LANG_ENGLISH} "Not removed, changed since the installation: "
LangString KeptChanged ${LANG_JAPANESE} "変更されていたため削除しませんでした: "
LangString Restored ${LANG_ENGLISH} "Put back from the backup: "
LangString Restored ${LANG_JAPANESE} "バックアップから復元: "
LangString NotRestored ${LANG_ENGLISH} "Not put back from the backup: "
LangString NotRestored ${LANG_JAPANESE} "バックアップから復元できません: "
LangString OlderKept ${LANG_ENGLISH} "Kept in the backup: "
LangString OlderKept ${LANG_JAPANESE} "バックアップに残しました: "
LangString NotCurrent ${LANG_ENGLISH} "This folder is not the recorded installation folder.$\r$\nThe registry entries stay."
LangString NotCurrent ${LANG_JAPANESE} "このフォルダーは記録されたインストール先ではありません。$\r$\nレジストリの項目は残します。"
LangString SelfKept ${LANG_ENGLISH} "The uninstaller could not remove itself: "
LangString SelfKept ${LANG_JAPANESE} "アンインストーラー自身は削除できませんでした: "

; --- helpers of the installer and the uninstaller ---------------------------

; Log TEXT: each of its lines is one entry in the details list (an entry
; with a line break would show only its first line, cut) and one line in
; the log file.
!macro QB_LOG_FUNCTION PREFIX
Function ${PREFIX}Log
  Exch $0
  Push $1
  Push $2
  Push $3
  ; NSIS's own entries (a rename, a deletion) are off: they hold two full
  ; paths and would be cut.
  SetDetailsPrint both
  ClearErrors
  FileOpen $1 "${LOG}" a
  ${IfNot} ${Errors}
    FileSeek $1 0 END
    FileWriteUTF16LE /BOM $1 "$0$\r$\n"
    FileClose $1
  ${EndIf}
  StrCpy $1 0
  ${Do}
    StrCpy $2 $0 2 $1
    ${If} $2 == "$\r$\n"
    ${OrIf} $2 == ""
      StrCpy $3 $0 $1
      ${If} $3 != ""
        DetailPrint "$3"
      ${EndIf}
      ${If} $2 == ""
        ${Break}
      ${EndIf}
      IntOp $1 $1 + 2
      StrCpy $0 $0 "" $1
      StrCpy $1 0
    ${Else}
      IntOp $1 $1 + 1
    ${EndIf}
  ${Loop}
  SetDetailsPrint none
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro QB_LOG_FUNCTION ""
!insertmacro QB_LOG_FUNCTION "un."
!macro QB_LOG TEXT
  Push "${TEXT}"
  !ifdef __UNINSTALL__
    Call un.Log
  !else
    Call Log
  !endif
!macroend
!define QBLog "!insertmacro QB_LOG"

; Push the line for the log, then the question; call AskRetry: logs the
; line, asks Retry/Cancel (Cancel when silent) and sets $Failed to 1 on
; Cancel.
!macro QB_ASK_RETRY_FUNCTION PREFIX
Function ${PREFIX}AskRetry
  Exch $0 ; the question
  Exch
  Exch $1 ; the line
  Push $1
  Call ${PREFIX}Log
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0" /SD IDCANCEL IDRETRY retry
  StrCpy $Failed "1"
retry:
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro QB_ASK_RETRY_FUNCTION ""
!insertmacro QB_ASK_RETRY_FUNCTION "un."

; Asks Retry/Cancel for a file in use (PATH) or one that cannot be written.
!macro QB_ASK_IN_USE PATH
  Push "$(InUseLine)${PATH}"
  !ifdef __UNINSTALL__
    Push "$(InUse)$\r$\n$\r$\n${PATH}$\r$\n$\r$\n$(InUseHelp)$\r$\n$(CancelUninstall)"
    Call un.AskRetry
  !else
    Push "$(InUse)$\r$\n$\r$\n${PATH}$\r$\n$\r$\n$(InUseHelp)$\r$\n$(CancelInstall)"
    Call AskRetry
  !endif
!macroend
!macro QB_ASK_CANNOT_WRITE PATH
  Push "$(CannotWriteLine)${PATH}"
  Push "$(CannotWrite)$\r$\n$\r$\n${PATH}$\r$\n$\r$\n$(CannotWriteHelp)$\r$\n$(CancelInstall)"
  Call AskRetry
!macroend

; Widens the buttons of the outer window whose text does not fit, as
; measured in the font the button uses: a translation, or a font other
; than the one the dialog was laid out for, may need more room. Each
; button keeps its right edge; the buttons to its left move aside.
!macro QB_FIT_BUTTONS_FUNCTION PREFIX
; Push a control id; pops nothing, pushes how many pixels the button grew.
Function ${PREFIX}GrowButton
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  StrCpy $8 0
  GetDlgItem $1 $HWNDPARENT $0
  System::Call 'user32::GetWindowTextW(p r1, w .r2, i ${NSIS_MAX_STRLEN}) i'
  SendMessage $1 ${WM_GETFONT} 0 0 $3
  System::Call 'user32::GetDC(p r1) p .r4'
  System::Call 'gdi32::SelectObject(p r4, p r3) p .r5'
  System::Call '*(i 0, i 0, i 0, i 0) p .r6'
  ; DT_CALCRECT | DT_SINGLELINE: the width of the text as drawn, with
  ; the & of the access key removed.
  System::Call 'user32::DrawTextW(p r4, w r2, i -1, p r6, i 0x420) i'
  System::Call '*$6(i, i, i .r7, i)'
  System::Call 'gdi32::SelectObject(p r4, p r5) p'
  System::Call 'user32::ReleaseDC(p r1, p r4) i'
  ; The room a button's text needs beside it, for the edges and the focus
  ; frame: about half the button's height on each side.
  System::Call 'user32::GetWindowRect(p r1, p r6) i'
  System::Call 'user32::MapWindowPoints(p 0, p $HWNDPARENT, p r6, i 2) i'
  System::Call '*$6(i .r2, i .r3, i .r4, i .r5)'
  IntOp $0 $5 - $3
  IntOp $7 $7 + $0
  IntOp $0 $4 - $2
  ${If} $7 > $0
    IntOp $8 $7 - $0
    IntOp $2 $2 - $8
    IntOp $5 $5 - $3
    ; SWP_NOZORDER | SWP_NOACTIVATE
    System::Call 'user32::SetWindowPos(p r1, p 0, i r2, i r3, i r7, i r5, i 0x14) i'
  ${EndIf}
  System::Free $6
  StrCpy $0 $8
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Push a control id, then a number of pixels; moves the button left.
Function ${PREFIX}MoveButtonLeft
  Exch $0 ; pixels
  Exch
  Exch $1 ; id
  Push $2
  Push $3
  Push $4
  ${If} $0 > 0
    GetDlgItem $1 $HWNDPARENT $1
    System::Call '*(i 0, i 0, i 0, i 0) p .r2'
    System::Call 'user32::GetWindowRect(p r1, p r2) i'
    System::Call 'user32::MapWindowPoints(p 0, p $HWNDPARENT, p r2, i 2) i'
    System::Call '*$2(i .r3, i .r4, i, i)'
    System::Free $2
    IntOp $3 $3 - $0
    ; SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE
    System::Call 'user32::SetWindowPos(p r1, p 0, i r3, i r4, i 0, i 0, i 0x15) i'
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Cancel (2) is rightmost, then Next (1), then Back (3).
Function ${PREFIX}FitButtons
  Push $0
  Push 2
  Call ${PREFIX}GrowButton
  Pop $0
  Push 1
  Push $0
  Call ${PREFIX}MoveButtonLeft
  Push 3
  Push $0
  Call ${PREFIX}MoveButtonLeft
  Push 1
  Call ${PREFIX}GrowButton
  Pop $0
  Push 3
  Push $0
  Call ${PREFIX}MoveButtonLeft
  Push 3
  Call ${PREFIX}GrowButton
  Pop $0
  Pop $0
FunctionEnd
!macroend
!insertmacro QB_FIT_BUTTONS_FUNCTION ""
!insertmacro QB_FIT_BUTTONS_FUNCTION "un."

; Push a file name, call Digest: pushes the SHA-1 of its content in
; lower-case hexadecimal, or "" when it cannot be read. The file is read
; with every sharing mode, so a program that runs can still be read.
!macro QB_DIGEST_FUNCTION PREFIX
Function ${PREFIX}Digest
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $7 ""
  ; GENERIC_READ, FILE_SHARE_READ|WRITE|DELETE, OPEN_EXISTING
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .r1'
  ${If} $1 <> -1
    System::Call 'kernel32::GetFileSize(p r1, p 0) i .r2'
    IntOp $3 $2 + 1
    System::Alloc $3
    Pop $3
    System::Call 'kernel32::ReadFile(p r1, p r3, i r2, *i 0 r4, p 0) i .r5'
    System::Call 'kernel32::CloseHandle(p r1)'
    ${If} $5 <> 0
    ${AndIf} $4 = $2
      ; PROV_RSA_FULL, CRYPT_VERIFYCONTEXT; CALG_SHA1; HP_HASHVAL
      System::Call 'advapi32::CryptAcquireContextW(*p 0 r6, p 0, p 0, i 1, i 0xF0000000) i .r5'
      ${If} $5 <> 0
        System::Call 'advapi32::CryptCreateHash(p r6, i 0x8004, p 0, i 0, *p 0 r1) i .r5'
        ${If} $5 <> 0
          System::Call 'advapi32::CryptHashData(p r1, p r3, i r2, i 0) i .r5'
          System::Alloc 20
          Pop $4
          System::Call 'advapi32::CryptGetHashParam(p r1, i 2, p r4, *i 20, i 0) i .r2'
          ${If} $5 <> 0
          ${AndIf} $2 <> 0
            ${For} $5 0 19
              IntOp $0 $4 + $5
              System::Call '*$0(&i1 .r0)'
              IntOp $0 $0 & 0xFF
              IntFmt $0 "%02x" $0
              StrCpy $7 "$7$0"
            ${Next}
          ${EndIf}
          System::Free $4
          System::Call 'advapi32::CryptDestroyHash(p r1)'
        ${EndIf}
        System::Call 'advapi32::CryptReleaseContext(p r6, i 0)'
      ${EndIf}
    ${EndIf}
    System::Free $3
  ${EndIf}
  StrCpy $0 $7
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro QB_DIGEST_FUNCTION ""
!insertmacro QB_DIGEST_FUNCTION "un."

; --- the folder ---------------------------------------------------------------

; The programs read MacroDir as text of the system's code page (ANSI), at
; most 247 bytes so that "\dyndata.ini" still fits in 260. Sets $R0 to
; "long" or "ansi" when $INSTDIR will not do, else to "", and $R2 to the
; code page; for "ansi", $R1 names the first character that will not do
; (U+XXXX: in a Japanese font the yen sign U+00A5 and the path separator
; look the same, so only its number tells the user which it is).
; A character without a counterpart must not pass as a look-alike: under
; code page 932 the yen sign would otherwise become a backslash, and the
; programs would see another path. So the name is converted without
; best-fit characters and must convert back to itself. Under the UTF-8
; code page every name converts back, and only its length in UTF-8 bytes
; matters (that code page takes no best-fit flag).
Function CheckFolderName
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $R0 ""
  StrCpy $R1 ""
  System::Call 'kernel32::GetACP() i .r1'
  StrCpy $R2 $1
  ${If} $1 = 65001
    StrCpy $1 0
  ${Else}
    StrCpy $1 0x400 ; WC_NO_BEST_FIT_CHARS
  ${EndIf}
  System::Call 'kernel32::WideCharToMultiByte(i 0, i r1, w "$INSTDIR", i -1, p 0, i 0, p 0, p 0) i .r0'
  ${If} $0 > 248
    StrCpy $R0 "long"
  ${ElseIf} $0 = 0
    StrCpy $R0 "ansi"
  ${Else}
    System::Alloc $0
    Pop $2
    System::Call 'kernel32::WideCharToMultiByte(i 0, i r1, w "$INSTDIR", i -1, p r2, i r0, p 0, p 0) i .r0'
    System::Call 'kernel32::MultiByteToWideChar(i 0, i 0, p r2, i -1, w .r3, i ${NSIS_MAX_STRLEN}) i .r4'
    System::Free $2
    ${If} $0 = 0
    ${OrIf} $4 = 0
    ${OrIf} $3 S!= $INSTDIR
      StrCpy $R0 "ansi"
    ${EndIf}
  ${EndIf}
  ${If} $R0 == "ansi"
    ; Character by character, so that the message can name the one.
    StrCpy $4 0
    System::Alloc 16
    Pop $2
    ${Do}
      StrCpy $3 $INSTDIR 1 $4
      ${If} $3 == ""
        ${Break}
      ${EndIf}
      System::Call 'kernel32::WideCharToMultiByte(i 0, i r1, w r3, i -1, p r2, i 16, p 0, p 0) i .r0'
      ${If} $0 = 0
        StrCpy $0 ""
      ${Else}
        System::Call 'kernel32::MultiByteToWideChar(i 0, i 0, p r2, i -1, w .r0, i 8) i'
      ${EndIf}
      ${If} $0 S!= $3
        System::Call '*(&w4 r3) p .r0'
        System::Call '*$0(&i2 .r3)'
        System::Free $0
        IntOp $3 $3 & 0xFFFF
        IntFmt $R1 "U+%04X" $3
        ${Break}
      ${EndIf}
      IntOp $4 $4 + 1
    ${Loop}
    System::Free $2
    ; Only a pair of characters fails together (none is known).
    ${If} $R1 == ""
      StrCpy $R1 "?"
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Sets $R0 to the message for a folder that CheckFolderName refused: one
; the user chose, or the macro directory, which only the macros' settings
; can change.
Function FolderMessage
  ${If} $FolderDecided == "1"
    ${If} $R0 == "long"
      StrCpy $R0 "$(MacroDirTooLong)"
    ${Else}
      StrCpy $R0 "$(MacroDirNotAnsi)"
    ${EndIf}
  ${Else}
    ${If} $R0 == "long"
      StrCpy $R0 "$(FolderTooLong)"
    ${Else}
      StrCpy $R0 "$(FolderNotAnsi)"
    ${EndIf}
    ${If} $FolderDecided == "2"
      StrCpy $R0 "$R0$\r$\n$(UpgradeFolderUnusable)"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function RefuseUnusableFolder
  Call CheckFolderName
  ${If} $R0 != ""
    Call FolderMessage
    MessageBox MB_OK|MB_ICONSTOP "$R0"
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  ; $INSTDIR is the default or the folder given with /D=.
  StrCpy $R9 $INSTDIR
  StrCpy $MacroDirWritten "1"
  StrCpy $FolderDecided "0"
  StrCpy $FolderTitle "$(FolderChooseTitle)"
  StrCpy $FolderSubtitle "$(FolderChooseSubtitle)"
  StrCpy $FolderText "$(ChooseFolder)"
  ReadRegStr $0 HKCU "${CONFIG_KEY}" "MacroDir"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    ; The macros look for the programs in the macro directory, so that is
    ; where they go. The value was there before; it stays ours only when
    ; an earlier installation of ours recorded it for this same folder.
    StrCpy $INSTDIR $0
    StrCpy $FolderDecided "1"
    StrCpy $FolderText "$(MacroDirDecides)"
    StrCpy $MacroDirWritten "0"
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "MacroDirWritten"
    ${If} $2 == "1"
    ${AndIf} $1 == $0
      StrCpy $MacroDirWritten "1"
    ${EndIf}
  ${ElseIf} $1 != ""
    ; An update goes where the earlier installation is, so that none is
    ; left behind.
    StrCpy $INSTDIR $1
    StrCpy $FolderDecided "2"
    StrCpy $FolderText "$(UpgradeDecides)"
  ${EndIf}
  ${If} $FolderDecided != "0"
    StrCpy $FolderTitle "$(FolderDecidedTitle)"
    StrCpy $FolderSubtitle "$(FolderDecidedSubtitle)"
  ${EndIf}
  StrCpy $OldFolder ""
  StrCpy $SameFolder "0"
  ${If} $1 != ""
    ${If} $1 == $INSTDIR
      StrCpy $SameFolder "1"
    ${Else}
      StrCpy $OldFolder $1
    ${EndIf}
  ${EndIf}
  ; A new log for each run.
  Delete "${LOG}"
  ${If} $FolderDecided != "0"
  ${AndIf} $R9 != $INSTDIR
  ${AndIf} $R9 != "$LOCALAPPDATA\Programs\Quillbay"
    ${QBLog} "$(DGivesWay)$R9"
  ${EndIf}
  ; A decided folder that will not do cannot be changed on the folder
  ; page: say what has to change, and end.
  ${If} $FolderDecided != "0"
    Call CheckFolderName
    ${If} $R0 != ""
      Call FolderMessage
      ${QBLog} "$R0"
      MessageBox MB_OK|MB_ICONSTOP "$R0" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Function ShowFolderPage
  ${If} $FolderDecided != "0"
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $1 $0 1019 ; the folder field
    EnableWindow $1 0
    GetDlgItem $1 $0 1001 ; Browse...
    EnableWindow $1 0
  ${EndIf}
  Call FitButtons
FunctionEnd

; --- installing ---------------------------------------------------------------

; Writes one file of the release beside its final name.
!macro QB_EXTRACT NAME DIGEST
  ${If} $Failed != "1"
    ${Do}
      ClearErrors
      File "/oname=$INSTDIR\${NAME}${NEW}" "${STAGE}\${NAME}"
      ${IfNot} ${Errors}
        ${Break}
      ${EndIf}
      !insertmacro QB_ASK_CANNOT_WRITE "$INSTDIR\${NAME}${NEW}"
    ${LoopUntil} $Failed == "1"
  ${EndIf}
!macroend

; The files this run replaces, and those that the uninstaller of an
; installation in another folder will remove or put back.
!macro QB_CHECK_REPLACEABLE NAME DIGEST
  Push "$INSTDIR\${NAME}"
  Call CheckReplaceable
  ${If} $OldFolder != ""
    Push "$OldFolder\${NAME}"
    Call CheckReplaceable
    Push "$OldFolder\${BACKUP}\${NAME}"
    Call CheckReplaceable
    StrCpy $0 2
    ${While} ${FileExists} "$OldFolder\${BACKUP}\${NAME}.$0"
      Push "$OldFolder\${BACKUP}\${NAME}.$0"
      Call CheckReplaceable
      IntOp $0 $0 + 1
    ${EndWhile}
  ${EndIf}
!macroend

!macro QB_PUT_IN_PLACE NAME DIGEST
  ${If} $Failed != "1"
    Push "${NAME}"
    Call PutInPlace
  ${EndIf}
!macroend

!macro QB_RECORD_DIGEST NAME DIGEST
  WriteRegStr HKCU "${UNINSTALL_KEY}" "SHA1 ${NAME}" "${DIGEST}"
!macroend

!macro QB_REMOVE_NEW NAME DIGEST
  Delete "$INSTDIR\${NAME}${NEW}"
!macroend

; After a step 4 that stopped: a new file still beside its place did not
; replace the earlier one.
!macro QB_REPORT_NOT_UPDATED NAME DIGEST
  ${If} ${FileExists} "$INSTDIR\${NAME}${NEW}"
    Delete "$INSTDIR\${NAME}${NEW}"
    ${QBLog} "$(NotUpdated)$INSTDIR\${NAME}"
  ${EndIf}
!macroend

; After the earlier installation's uninstaller failed: its files that are
; still there, as it installed them.
!macro QB_REPORT_OLD_LEFT NAME DIGEST
  ${If} ${FileExists} "$OldFolder\${NAME}"
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "SHA1 ${NAME}"
    Push "$OldFolder\${NAME}"
    Call Digest
    Pop $1
    ${If} $0 == $1
      ${QBLog} "$(OldLeft)$OldFolder\${NAME}"
    ${EndIf}
  ${EndIf}
!macroend

; Pops a path; a file there must be free to be replaced or removed: no
; program runs it or holds it open (it opens for writing with no sharing).
Function CheckReplaceable
  Exch $0
  Push $1
  ${If} $Failed != "1"
  ${AndIf} ${FileExists} $0
    ${Do}
      ; GENERIC_WRITE, no sharing, OPEN_EXISTING
      System::Call 'kernel32::CreateFileW(w r0, i 0x40000000, i 0, p 0, i 3, i 0, p 0) p .r1'
      ${If} $1 <> -1
        System::Call 'kernel32::CloseHandle(p r1)'
        ${Break}
      ${EndIf}
      !insertmacro QB_ASK_IN_USE "$0"
    ${LoopUntil} $Failed == "1"
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Retries one step until it succeeds or the user cancels; the step is a
; rename (to "" for a delete).
Function MoveChecked
  Exch $1 ; to
  Exch
  Exch $0 ; from
  ${Do}
    ClearErrors
    ${If} $1 == ""
      Delete $0
    ${Else}
      Rename $0 $1
    ${EndIf}
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    !insertmacro QB_ASK_IN_USE "$0"
  ${LoopUntil} $Failed == "1"
  Pop $0
  Pop $1
FunctionEnd

; Pops a file name below the folder and moves its new file into place. A
; file already there is replaced when an earlier installation here put it
; there unchanged. Any other file is moved into the backup folder; when the
; backup already holds that name (the file from before the first
; installation), the file goes beside it as NAME.2, NAME.3, ...: it may be
; a newer copy that the macro package or the user put there since.
Function PutInPlace
  Exch $0
  Push $1
  Push $2
  Push $3
  ${If} ${FileExists} "$INSTDIR\$0"
    StrCpy $1 ""
    ${If} $SameFolder == "1"
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "SHA1 $0"
    ${EndIf}
    Push "$INSTDIR\$0"
    Call Digest
    Pop $2
    ${If} $1 != ""
    ${AndIf} $1 == $2
      Push "$INSTDIR\$0"
      Push ""
      Call MoveChecked
    ${Else}
      StrCpy $3 "$0"
      ${If} ${FileExists} "$INSTDIR\${BACKUP}\$0"
        StrCpy $1 2
        ${While} ${FileExists} "$INSTDIR\${BACKUP}\$0.$1"
          IntOp $1 $1 + 1
        ${EndWhile}
        StrCpy $3 "$0.$1"
      ${EndIf}
      CreateDirectory "$INSTDIR\${BACKUP}\tools"
      Push "$INSTDIR\$0"
      Push "$INSTDIR\${BACKUP}\$3"
      Call MoveChecked
      ${If} $Failed != "1"
        ${QBLog} "$(Replaced)${BACKUP}\$3"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $Failed != "1"
    Push "$INSTDIR\$0${NEW}"
    Push "$INSTDIR\$0"
    Call MoveChecked
  ${EndIf}
  ${If} $Failed != "1"
    ${QBLog} "$(InstalledFile)$0"
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Takes back the new files and the folders this run made; the folder is
; the current directory of the installer until then.
Function RemoveNewFiles
  !insertmacro QUILLBAY_FILES QB_REMOVE_NEW
  Delete "$INSTDIR\${UNINSTALLER}${NEW}"
  SetOutPath "$TEMP"
  ${If} $MadeTools == "1"
    RMDir "$INSTDIR\tools"
  ${EndIf}
  ${If} $MadeFolder == "1"
    RMDir "$INSTDIR"
  ${EndIf}
FunctionEnd

Section "Quillbay" SectionPrograms
  SetDetailsPrint none
  StrCpy $Failed "0"
  ; Silent installs pass no folder check on a page.
  Call CheckFolderName
  ${If} $R0 != ""
    Call FolderMessage
    ${QBLog} "$R0"
    MessageBox MB_OK|MB_ICONSTOP "$R0" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  ${QBLog} "$(InstallingInto)$INSTDIR"

  ; 1. The new files beside their places; nothing else changes yet. A
  ;    file that cannot be written sets the error flag instead of showing
  ;    NSIS's own box: every step asks Retry/Cancel itself.
  StrCpy $MadeFolder "0"
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $MadeFolder "1"
  ${EndIf}
  StrCpy $MadeTools "0"
  ${IfNot} ${FileExists} "$INSTDIR\tools\*.*"
    StrCpy $MadeTools "1"
  ${EndIf}
  CreateDirectory "$INSTDIR\tools"
  SetOutPath "$INSTDIR"
  SetOverwrite try
  !insertmacro QUILLBAY_FILES QB_EXTRACT
  ${If} $Failed != "1"
    ${Do}
      ClearErrors
      WriteUninstaller "$INSTDIR\${UNINSTALLER}${NEW}"
      ${IfNot} ${Errors}
        ${Break}
      ${EndIf}
      !insertmacro QB_ASK_CANNOT_WRITE "$INSTDIR\${UNINSTALLER}${NEW}"
    ${LoopUntil} $Failed == "1"
  ${EndIf}

  ; 2. No file to be replaced or removed may be in use, in this folder or
  ;    in the folder of an earlier installation.
  !insertmacro QUILLBAY_FILES QB_CHECK_REPLACEABLE
  Push "$INSTDIR\${UNINSTALLER}"
  Call CheckReplaceable
  ${If} $OldFolder != ""
    Push "$OldFolder\${UNINSTALLER}"
    Call CheckReplaceable
  ${EndIf}

  ; 3. An installation in another folder goes first, by its own
  ;    uninstaller, which runs in place. It fails only when a program
  ;    starts after step 2; then the log says what it left.
  ${If} $Failed != "1"
  ${AndIf} $OldFolder != ""
  ${AndIf} ${FileExists} "$OldFolder\${UNINSTALLER}"
    ${QBLog} "$(OldFolderCheck)$OldFolder"
    ClearErrors
    ExecWait '"$OldFolder\${UNINSTALLER}" /S _?=$OldFolder' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      StrCpy $Failed "1"
      ${QBLog} "$(OldUninstallFailed)$\r$\n$OldFolder"
      !insertmacro QUILLBAY_FILES QB_REPORT_OLD_LEFT
      ${QBLog} "$(OldRunAgain)$\r$\n$OldFolder\${UNINSTALLER}"
    ${Else}
      Delete "$OldFolder\${UNINSTALLER}"
      RMDir "$OldFolder"
    ${EndIf}
  ${EndIf}

  ${If} $Failed == "1"
    Call RemoveNewFiles
    ${QBLog} "$(InstallFailed)"
    SetErrorLevel 2
    Abort
  ${EndIf}

  ; 4. Every file into its place.
  !insertmacro QUILLBAY_FILES QB_PUT_IN_PLACE
  ${If} $Failed != "1"
    ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
      Push "$INSTDIR\${UNINSTALLER}"
      Push ""
      Call MoveChecked
    ${EndIf}
    Push "$INSTDIR\${UNINSTALLER}${NEW}"
    Push "$INSTDIR\${UNINSTALLER}"
    Call MoveChecked
  ${EndIf}
  RMDir "$INSTDIR\${BACKUP}\tools"
  RMDir "$INSTDIR\${BACKUP}"
  ${If} $Failed == "1"
    ; Only a program started after step 2 gets here; what is in place
    ; stays, each file that was not replaced is named, and no new version
    ; is recorded.
    ${QBLog} "$(UpdateStopped)"
    !insertmacro QUILLBAY_FILES QB_REPORT_NOT_UPDATED
    Delete "$INSTDIR\${UNINSTALLER}${NEW}"
    ${QBLog} "$(RunAgain)"
    SetErrorLevel 2
    Abort
  ${EndIf}

  ; 5. The registry, once every file is in place.
  ${If} $MacroDirWritten == "1"
    WriteRegStr HKCU "${CONFIG_KEY}" "MacroDir" "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillbay"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Corve_Macro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  ; Run in place (_?=), the uninstaller is the process that the caller
  ; waits for, and its exit code is the uninstallation's.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Only the files of this section: the folder may hold the macro
  ; package and other files of the user.
  SectionGetSize ${SectionPrograms} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "MacroDirWritten" $MacroDirWritten
  ${If} ${FileExists} "$INSTDIR\${BACKUP}\*.*"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "BackupFolder" "$INSTDIR\${BACKUP}"
  ${EndIf}
  ; What each file held when installed, so that an update in this folder
  ; knows its predecessor's files.
  !insertmacro QUILLBAY_FILES QB_RECORD_DIGEST
  ; NSIS's closing "Completed" line.
  SetDetailsPrint both
SectionEnd

; --- uninstalling -------------------------------------------------------------

; Removes one file of ours (when unchanged) and puts back the file that
; the installer moved aside for it.
!macro QB_UNINSTALL_FILE NAME DIGEST
  Push "${NAME}"
  Push "${DIGEST}"
  Call un.RemoveFile
!macroend

; Pops a digest and a file name below the folder. The backup that goes
; back is the newest, NAME.N with the highest N, else NAME: the file that
; was in the folder last. Older ones stay in the backup folder, named in
; the log: the uninstaller deletes no file that it did not write.
Function un.RemoveFile
  Exch $1 ; digest
  Exch
  Exch $0 ; name
  Push $2
  Push $3
  Push $4
  StrCpy $3 "$0"
  ${If} ${FileExists} "$INSTDIR\$0"
    Push "$INSTDIR\$0"
    Call un.Digest
    Pop $2
    ${If} $2 != $1
      ; Not what was installed: the user's file now, and it stays.
      ${QBLog} "$(KeptChanged)$0"
      StrCpy $3 ""
    ${Else}
      StrCpy $Failed "0"
      ${Do}
        ClearErrors
        Delete "$INSTDIR\$0"
        ${IfNot} ${Errors}
          ${Break}
        ${EndIf}
        !insertmacro QB_ASK_IN_USE "$INSTDIR\$0"
      ${LoopUntil} $Failed == "1"
      ${If} $Failed == "1"
        ${QBLog} "$(NotRemoved)$0"
        StrCpy $Kept "1"
        StrCpy $3 ""
      ${Else}
        ${QBLog} "$(RemovedFile)$0"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $3 != ""
    StrCpy $4 2
    ${While} ${FileExists} "$INSTDIR\${BACKUP}\$0.$4"
      IntOp $4 $4 + 1
    ${EndWhile}
    IntOp $4 $4 - 1
    ${If} $4 > 1
      StrCpy $3 "$0.$4"
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\${BACKUP}\$3"
      ClearErrors
      Rename "$INSTDIR\${BACKUP}\$3" "$INSTDIR\$0"
      ${If} ${Errors}
        ${QBLog} "$(NotRestored)${BACKUP}\$3"
        StrCpy $Kept "1"
      ${Else}
        ${QBLog} "$(Restored)${BACKUP}\$3"
        ${If} ${FileExists} "$INSTDIR\${BACKUP}\$0"
          ${QBLog} "$(OlderKept)${BACKUP}\$0"
        ${EndIf}
        ${For} $2 2 $4
          ${If} $2 < $4
            ${QBLog} "$(OlderKept)${BACKUP}\$0.$2"
          ${EndIf}
        ${Next}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $0
  Pop $1
FunctionEnd

Section "Uninstall"
  SetDetailsPrint none
  StrCpy $Kept "0"
  ; The registry entries belong to the installation recorded there; an
  ; uninstaller left in another folder removes only its own files.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $R8 "1"
  ${Else}
    StrCpy $R8 "0"
  ${EndIf}
  ${QBLog} "$(UninstallingFrom)$INSTDIR"

  !insertmacro QUILLBAY_FILES QB_UNINSTALL_FILE
  RMDir "$INSTDIR\${BACKUP}\tools"
  RMDir "$INSTDIR\${BACKUP}"
  RMDir "$INSTDIR\tools"

  ${If} $Kept == "1"
    ${QBLog} "$(UninstallIncomplete)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(UninstallIncompleteHelp)" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}

  ${If} $R8 == "1"
    ; MacroDir goes only when this installation recorded it and it still
    ; names this folder; the keys above it go only when nothing else is
    ; in them.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "MacroDirWritten"
    ReadRegStr $1 HKCU "${CONFIG_KEY}" "MacroDir"
    ${If} $0 == "1"
    ${AndIf} $1 == $INSTDIR
      DeleteRegValue HKCU "${CONFIG_KEY}" "MacroDir"
    ${EndIf}
    ; The format menu is derived from another front end's settings and is
    ; built again on demand.
    DeleteRegKey HKCU "${PRODUCT_KEY}\FormatMenu"
    DeleteRegKey /ifempty /ifnovalues HKCU "${CONFIG_KEY}"
    DeleteRegKey /ifempty /ifnovalues HKCU "${PRODUCT_KEY}"
    DeleteRegKey /ifempty /ifnovalues HKCU "Software\Corve_Macro"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${Else}
    ${QBLog} "$(NotCurrent)"
  ${EndIf}

  ; Started without _?=, the uninstaller runs as a copy of itself in
  ; %TEMP% and deletes the original. Run in place (the quiet command, or
  ; an installer removing an earlier installation), its own file cannot
  ; be deleted while it runs: a copy in %TEMP% waits for this process to
  ; end, then deletes it and the folder, if empty.
  SetOutPath "$TEMP"
  ${If} $EXEDIR == $INSTDIR
    System::Call 'kernel32::GetCurrentProcessId() i .r1'
    StrCpy $0 "$TEMP\quillbay-uninstall-$1.exe"
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" $0
    ${IfNot} ${Errors}
      Exec '"$0" ${CLEAN_UP}$1 /S _?=$INSTDIR'
    ${EndIf}
    ${If} ${Errors}
      ${QBLog} "$(SelfKept)$INSTDIR\${UNINSTALLER}"
    ${EndIf}
  ${Else}
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Only when empty: dyndata.ini and the macro package stay, and with them
  ; the folder.
    RMDir "$INSTDIR"
  ${EndIf}
  SetDetailsPrint both
SectionEnd

; The copy that deletes an uninstaller run in place: waits for the
; process whose id follows ${CLEAN_UP} (a wait for its end, not a time),
; deletes the uninstaller and the folder, if empty, and ends.
Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "${CLEAN_UP}" $1
  ${IfNot} ${Errors}
    IntOp $1 $1 + 0
    ; SYNCHRONIZE
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i -1) i'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    Quit
  ${EndIf}
FunctionEnd
